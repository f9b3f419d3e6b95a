// Line changes go through the shadows so that one line can change without
// reading the (write-only) data register or disturbing the other lines; the
// operations on the registers are in the header.
#include "link/port_lines.hpp"

unsigned bit_op(uint8_t& byte, unsigned mask, unsigned op)
{
    const uint8_t bits = static_cast<uint8_t>(mask & 0xFF);
    switch (op) {
    case OP_CLEAR:
        byte = static_cast<uint8_t>(byte & ~bits);
        break;
    case OP_SET:
        byte = static_cast<uint8_t>(byte | bits);
        break;
    case OP_TOGGLE:
        byte = static_cast<uint8_t>(byte ^ bits);
        break;
    default:
        break;
    }
    return byte & bits;
}

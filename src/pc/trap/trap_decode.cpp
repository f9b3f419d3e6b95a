// Only the byte-wide forms: the programmer moves bytes, and a word or
// doubleword access (or any prefix) is none of ours, so it stays a fault.
#include "pc/trap/trap_decode.hpp"

namespace {

constexpr uint8_t IN_AL_DX = 0xEC;
constexpr uint8_t OUT_DX_AL = 0xEE;
constexpr uint8_t IN_AL_IMM8 = 0xE4;
constexpr uint8_t OUT_IMM8_AL = 0xE6;

}  // namespace

bool decode_port_instruction(const uint8_t* code, port_instruction& op)
{
    switch (code[0]) {
    case IN_AL_DX:
    case OUT_DX_AL:
        op = {code[0] == IN_AL_DX, false, 0, 1};
        return true;
    case IN_AL_IMM8:
    case OUT_IMM8_AL:
        op = {code[0] == IN_AL_IMM8, true, code[1], 2};
        return true;
    default:
        return false;
    }
}

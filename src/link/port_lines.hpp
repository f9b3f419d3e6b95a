// The adapter's lines on the parallel port: the selected port's registers,
// the shadows of the output lines and the line operations on a register.
// Which line is on which register bit is the cable's (cables.hpp).
#pragma once

#include <cstdint>

#include "link/link_context.hpp"
#include "pc/adapter_driver.hpp"
#include "pc/cable_row.hpp"

enum line_op : unsigned { OP_CLEAR = 0, OP_SET = 1, OP_TOGGLE = 2 };

unsigned bit_op(uint8_t& byte, unsigned mask, unsigned op);

// The control register written from the shadow and read back, both through
// the port's inversion of bits 0, 1 and 3, so that the shadow and the result
// hold pins' levels. Here, where the serial transfer's every bit takes it in.
inline unsigned write_control(link_context& link)
{
    lines_write(link.port.ctrl_addr, static_cast<uint8_t>(link.port.ctrl_shadow ^ LPT_CONTROL_INVERTED));
    return static_cast<uint8_t>(lines_read(link.port.ctrl_addr) ^ LPT_CONTROL_INVERTED);
}

// The control pins of `mask` changed by `op`, written, and the pins' levels
// read back right after.
inline unsigned ctrl_lines(link_context& link, unsigned mask, unsigned op)
{
    bit_op(link.port.ctrl_shadow, mask, op);
    return write_control(link);
}

// The control pins of `mask` set to the levels of `high` in one write, and
// read back as ctrl_lines does.
inline unsigned ctrl_levels(link_context& link, uint8_t mask, uint8_t high)
{
    link.port.ctrl_shadow = static_cast<uint8_t>((link.port.ctrl_shadow & ~mask) | (high & mask));
    return write_control(link);
}

inline void data_lines(link_context& link, uint8_t value, uint8_t mask)
{
    link.port.data_shadow = static_cast<uint8_t>((link.port.data_shadow & ~mask) | (value & mask));
    lines_write(link.port.data_addr, link.port.data_shadow);
}

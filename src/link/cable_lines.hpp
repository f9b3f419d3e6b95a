// The chip's lines through the run's cable: each set or read through its
// register, and the levels a run puts on every line the cable uses at
// entry, at the end and at rest. Lines on the control register go through
// ctrl_lines (written, then read back), lines on the data register through
// data_lines; a level is the line's at the chip.
#pragma once

#include "link/port_lines.hpp"
#include "pc/adapter_driver.hpp"
#include "pc/cable_row.hpp"

// A line made ready to be driven or read bit after bit on the selected port:
// what the serial transfer needs of it, worked out once.
struct ready_line {
    uint16_t address;   // its register's I/O address
    uint8_t bit;        // its mask there
    bool inverted;      // the register bit is the complement of the line's level
    bool control;       // on the control register: written through ctrl_lines
    bool cable_inverts; // the pin's level is the complement of the line's
};
ready_line line_ready(link_context& link, const cable_line& line);

inline void ready_set(link_context& link, const ready_line& line, bool high)
{
    const bool pin = high != line.cable_inverts;
    if (line.control)
        ctrl_lines(link, line.bit, pin ? OP_SET : OP_CLEAR);
    else
        data_lines(link, pin ? line.bit : 0, line.bit);
}

inline int ready_level(const ready_line& line)
{
    return ((lines_read(line.address) & line.bit) != 0) != line.inverted ? 1 : 0;
}

// Drives `line` high or low at the chip.
void line_set(link_context& link, const cable_line& line, bool high);
// The same, then the line's level as its register reads right after: for a
// control line the read ctrl_lines makes, for a data line a read of the
// data register.
int line_set_read(link_context& link, const cable_line& line, bool high);
// The line's level at the chip as its register reads now: 1 high, 0 low.
int line_level(link_context& link, const cable_line& line);

// RESET high or low.
void reset_set(link_context& link, bool high);

// Entry: SCK low first (on the control register), then every other control
// pin (MOSI high, MISO let go, RESET as `reset_high` says, the hold pins at
// their levels, unused pins high), then every data pin (the same, unused
// pins low), a register at a time.
void lines_entry(link_context& link, bool reset_high);
// The data pins of `bits` that lines_entry leaves as they are from now on:
// a batch's result lights, which stay lit while it looks for the next chip.
void lines_entry_keeps(link_context& link, uint8_t bits);
// The end of a run: every control pin but RESET's high or at its hold level
// (SCK and MOSI high, MISO let go), then SCK and MOSI high where they are
// data lines.
void lines_release(link_context& link);
// The end-of-run reset pulse: RESET low with the pulse pins high, or RESET
// high with them low.
void lines_pulse(link_context& link, bool start);
// The pins the cable leaves at rest, at their idle levels.
void lines_rest(link_context& link);

// 0 when every presence loopback of the cable follows its data pin high and
// low (or the cable has none); otherwise the loopback's index + 1.
unsigned cable_loops_answer(link_context& link);

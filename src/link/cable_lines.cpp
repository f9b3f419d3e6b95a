// Pin levels and line levels: the shadows and the line operations hold pins'
// levels, so a line's level goes through the cable's own inversion only;
// the port's inversion of control bits 0, 1 and 3 is ctrl_lines' and that
// of status bit 7 is in the row's `inverted` for a line read there.
#include "link/cable_lines.hpp"

#include "link/cables.hpp"

namespace {

constexpr uint8_t CONTROL_PINS = 0x0F;


// Pin levels for some pins of one register.
struct pin_levels {
    uint8_t mask = 0;
    uint8_t high = 0;
};

bool cable_inverts(const cable_line& line) { return line.inverted != lpt_pin_at(line.pin).port_inverted; }

// The pin's level that puts `line` at `high`.
bool pin_high(const cable_line& line, bool high) { return high != cable_inverts(line); }

void put(pin_levels& levels, uint8_t bit, bool high)
{
    levels.mask = static_cast<uint8_t>(levels.mask | bit);
    levels.high = static_cast<uint8_t>(high ? levels.high | bit : levels.high & ~bit);
}

void put_line(pin_levels& levels, uint16_t reg, const cable_line& line, bool high)
{
    if (line.reg == reg)
        put(levels, line.bit, pin_high(line, high));
}

template <size_t N>
void put_pins(pin_levels& levels, uint16_t reg, const std::array<cable_pin_level, N>& pins)
{
    for (const cable_pin_level& p : pins)
        if (p.pin != 0 && lpt_pin_at(p.pin).reg == reg)
            put(levels, lpt_pin_at(p.pin).bit, p.high);
}

// The levels a run holds in `reg`: MOSI high, MISO let go (a control pin
// high, so that the chip can pull it low), RESET as asked, the hold pins.
pin_levels run_levels(link_context& link, uint16_t reg, bool reset_high)
{
    const cable_row& cable = cable_in_use();
    pin_levels levels;
    if (reg == LPT_CONTROL)
        levels = {CONTROL_PINS, CONTROL_PINS};
    else
        levels = {0xFF, 0x00};
    put_line(levels, reg, cable.mosi, true);
    if (cable.miso.reg == reg)
        put(levels, cable.miso.bit, true);
    put_line(levels, reg, cable.reset, reset_high);
    put_pins(levels, reg, cable.hold);
    if (reg == LPT_DATA)
        levels.mask = static_cast<uint8_t>(levels.mask & ~link.kept_data);
    return levels;
}

void write_levels(link_context& link, uint16_t reg, const pin_levels& levels)
{
    if (reg == LPT_CONTROL)
        ctrl_levels(link, levels.mask, levels.high);
    else
        data_lines(link, levels.high, levels.mask);
}

// The pulse pins of `reg` at `high`.
pin_levels pulse_levels(uint16_t reg, bool high)
{
    pin_levels levels;
    for (uint8_t pin : cable_in_use().pulse)
        if (pin != 0 && lpt_pin_at(pin).reg == reg)
            put(levels, lpt_pin_at(pin).bit, high);
    return levels;
}

}  // namespace

ready_line line_ready(link_context& link, const cable_line& line)
{
    return {static_cast<uint16_t>(link.port.data_addr + line.reg), line.bit, line.inverted,
            line.reg == LPT_CONTROL, cable_inverts(line)};
}

void line_set(link_context& link, const cable_line& line, bool high)
{
    ready_set(link, line_ready(link, line), high);
}

int line_set_read(link_context& link, const cable_line& line, bool high)
{
    const bool pin = pin_high(line, high);
    if (line.reg != LPT_CONTROL) {
        data_lines(link, pin ? line.bit : 0, line.bit);
        return line_level(link, line);
    }
    const bool pin_read = (ctrl_lines(link, line.bit, pin ? OP_SET : OP_CLEAR) & line.bit) != 0;
    return pin_read != cable_inverts(line) ? 1 : 0;
}

int line_level(link_context& link, const cable_line& line) { return ready_level(line_ready(link, line)); }

void reset_set(link_context& link, bool high) { line_set(link, cable_in_use().reset, high); }

void lines_entry(link_context& link, bool reset_high)
{
    const cable_line& sck = cable_in_use().sck;
    pin_levels control = run_levels(link, LPT_CONTROL, reset_high);
    pin_levels data = run_levels(link, LPT_DATA, reset_high);
    if (sck.reg == LPT_CONTROL) {
        line_set(link, sck, false);
        control.mask = static_cast<uint8_t>(control.mask & ~sck.bit);
    } else {
        put(data, sck.bit, pin_high(sck, false));
    }
    write_levels(link, LPT_CONTROL, control);
    write_levels(link, LPT_DATA, data);
}

void lines_entry_keeps(link_context& link, uint8_t bits) { link.kept_data = bits; }

void lines_release(link_context& link)
{
    const cable_row& cable = cable_in_use();
    pin_levels control = run_levels(link, LPT_CONTROL, false);
    if (cable.reset.reg == LPT_CONTROL)
        control.mask = static_cast<uint8_t>(control.mask & ~cable.reset.bit);
    put_line(control, LPT_CONTROL, cable.sck, true);
    write_levels(link, LPT_CONTROL, control);
    pin_levels data;
    put_line(data, LPT_DATA, cable.sck, true);
    put_line(data, LPT_DATA, cable.mosi, true);
    if (data.mask != 0)
        write_levels(link, LPT_DATA, data);
}

// RESET and the pulse pins change in one write where they share a register.
void lines_pulse(link_context& link, bool start)
{
    const cable_line& reset = cable_in_use().reset;
    for (uint16_t reg : {LPT_CONTROL, LPT_DATA}) {
        pin_levels levels = pulse_levels(reg, start);
        put_line(levels, reg, reset, !start);
        if (levels.mask != 0)
            write_levels(link, reg, levels);
    }
}

void lines_rest(link_context& link)
{
    for (uint16_t reg : {LPT_CONTROL, LPT_DATA}) {
        pin_levels levels;
        put_pins(levels, reg, cable_in_use().idle);
        if (levels.mask != 0)
            write_levels(link, reg, levels);
    }
}

unsigned cable_loops_answer(link_context& link)
{
    const cable_row& cable = cable_in_use();
    for (unsigned i = 0; i < cable.loops.size() && cable.loops[i].out != 0; ++i) {
        const cable_line out = cable_line_on(cable.loops[i].out);
        const cable_line in = cable_line_on(cable.loops[i].in);
        for (bool level : {true, false}) {
            line_set(link, out, level);
            if (line_level(link, in) != (level ? 1 : 0))
                return i + 1;
        }
    }
    return 0;
}

// A cable without result lines shows nothing: its row names no pins.
#include "cli/batch_lights.hpp"

#include <cstdint>

#include "link/cable_lines.hpp"
#include "link/cables.hpp"

namespace {

// The data register's bit of the row's pin, 0 for none.
uint8_t data_bit(uint8_t pin)
{
    const lpt_pin at = lpt_pin_at(pin);
    return pin != 0 && at.reg == LPT_DATA ? at.bit : 0;
}

uint8_t pass_bit() { return data_bit(cable_in_use().results[0]); }
uint8_t fail_bit() { return data_bit(cable_in_use().results[1]); }

}  // namespace

void batch_lights_begin(link_context& link)
{
    lines_entry_keeps(link, static_cast<uint8_t>(pass_bit() | fail_bit()));
}

void batch_lights_show(link_context& link, batch_light light)
{
    const uint8_t lit = light == LIGHT_PASS ? pass_bit() : light == LIGHT_FAIL ? fail_bit() : 0;
    const uint8_t both = static_cast<uint8_t>(pass_bit() | fail_bit());
    if (both != 0)
        data_lines(link, lit, both);
}

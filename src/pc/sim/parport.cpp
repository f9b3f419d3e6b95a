// The parallel port's registers and pins: the control pins are the low
// nibble of the lines, the data pins their high byte.
#include "pc/sim/parport.hpp"

namespace {

constexpr uint16_t REG_DATA = 0;
constexpr uint16_t REG_STATUS = 1;
constexpr uint16_t REG_CONTROL = 2;

constexpr uint8_t CTRL_PINS = 0x0F;
constexpr uint8_t CTRL_KEPT = 0x30;      // interrupt enable and direction: read as written
constexpr uint8_t CTRL_READ_ONES = 0xC0; // not implemented, read high

}  // namespace

uint16_t parport_drive(const chip_state& state)
{
    const uint8_t ctrl = (state.ctrl_latch ^ PARPORT_CTRL_INVERT) & CTRL_PINS;
    return static_cast<uint16_t>(ctrl | state.data_latch << 8);
}

parport::parport(uint16_t at, chip_state& saved, connector& lines)
    : base(at), state(saved), wires(lines)
{
}

void parport::write(uint64_t time_ns, uint16_t address, uint8_t value)
{
    uint16_t reg = static_cast<uint16_t>(address - base);
    if (reg == REG_DATA)
        state.data_latch = value;
    else if (reg == REG_CONTROL)
        state.ctrl_latch = value;
    else
        return;
    wires.drive(time_ns, parport_drive(state));
}

// Open collector: a control pin reads high only while nothing pulls it low.
uint8_t parport::read(uint16_t address) const
{
    uint16_t reg = static_cast<uint16_t>(address - base);
    if (reg == REG_DATA)
        return state.data_latch;
    if (reg == REG_STATUS)
        return PARPORT_STATUS_IDLE;
    const uint8_t pins = static_cast<uint8_t>(wires.levels() & CTRL_PINS);
    return static_cast<uint8_t>(((pins ^ PARPORT_CTRL_INVERT) & CTRL_PINS) |
                                (state.ctrl_latch & CTRL_KEPT) | CTRL_READ_ONES);
}

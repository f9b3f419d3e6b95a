// The parallel port's registers and pins, and the adapter's wiring:
// SCK = pin 1 (control bit 0), MOSI = pin 14 (control bit 1),
// MISO = pin 16 (control bit 2), RESET = pin 2 (data bit 0).
#include "pc/sim/parport.hpp"

namespace {

constexpr uint16_t REG_DATA = 0;
constexpr uint16_t REG_STATUS = 1;
constexpr uint16_t REG_CONTROL = 2;

constexpr uint8_t PIN_SCK = 0x01;
constexpr uint8_t PIN_MOSI = 0x02;
constexpr uint8_t PIN_MISO = 0x04;
constexpr uint8_t PIN_RESET = 0x01;  // in the data register

constexpr uint8_t CTRL_PINS = 0x0F;
constexpr uint8_t CTRL_KEPT = 0x30;      // interrupt enable and direction: read as written
constexpr uint8_t CTRL_READ_ONES = 0xC0; // not implemented, read high

// What the port itself drives on the four control pins.
uint8_t ctrl_drive(uint8_t latch) { return (latch ^ PARPORT_CTRL_INVERT) & CTRL_PINS; }

}  // namespace

parport::parport(uint16_t at, chip_state& saved, at90s1200* socket, event_log& events,
                 const adapter_faults& wire_faults, vcd_trace* recorder)
    : base(at), state(saved), chip(socket), log(events), faults(wire_faults), trace(recorder)
{
    uint8_t drive = ctrl_drive(state.ctrl_latch);
    sck_driven = (drive & PIN_SCK) != 0;
    sck_line = sck_driven;
    chip_reset = (state.data_latch & PIN_RESET) != 0;
    chip_sck = sck_line;
    chip_mosi = (drive & PIN_MOSI) != 0;
    if (faults.pull_chip_after == 0)
        pull_chip(0);
    if (chip != nullptr)
        chip->pins(0, chip_reset, chip_sck, chip_mosi);
    if (trace != nullptr)
        trace->start(lines(0));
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
    follow_sck(time_ns);
    update_chip_pins(time_ns);
    if (trace != nullptr)
        trace->change(time_ns, lines(time_ns));
}

uint8_t parport::read(uint64_t time_ns, uint16_t address) const
{
    uint16_t reg = static_cast<uint16_t>(address - base);
    if (reg == REG_DATA)
        return state.data_latch;
    if (reg == REG_STATUS)
        return PARPORT_STATUS_IDLE;
    return static_cast<uint8_t>(((control_pins(time_ns) ^ PARPORT_CTRL_INVERT) & CTRL_PINS) |
                                (state.ctrl_latch & CTRL_KEPT) | CTRL_READ_ONES);
}

// Open collector: a pin is high only while nothing pulls it low.
uint8_t parport::control_pins(uint64_t time_ns) const
{
    uint8_t pins = ctrl_drive(state.ctrl_latch);
    if (!sck_line)
        pins &= static_cast<uint8_t>(~PIN_SCK);
    if (chip != nullptr && chip->miso(time_ns) == miso_drive::low)
        pins &= static_cast<uint8_t>(~PIN_MISO);
    return pins;
}

uint16_t parport::lines(uint64_t time_ns) const
{
    return static_cast<uint16_t>(control_pins(time_ns) | state.data_latch << 8);
}

// The port's edges reach the wire until the short strikes; from then on
// the wire stays low whatever the port drives.
void parport::follow_sck(uint64_t time_ns)
{
    const bool driven = (ctrl_drive(state.ctrl_latch) & PIN_SCK) != 0;
    const bool rising = driven && !sck_driven;
    sck_driven = driven;
    if (!driven) {
        sck_line = false;
        return;
    }
    if (!rising || sck_shorted)
        return;
    if (sck_rises < faults.short_sck_after) {
        sck_line = true;
        ++sck_rises;
        return;
    }
    sck_shorted = true;
    log.note(time_ns, "fault: the adapter holds SCK low from now on");
}

// The chip leaves with the first line change after its last rising edge,
// which is SCK's fall in a transfer: MISO then changes where it would anyway.
void parport::update_chip_pins(uint64_t time_ns)
{
    uint8_t drive = ctrl_drive(state.ctrl_latch);
    bool reset = (state.data_latch & PIN_RESET) != 0;
    bool mosi = (drive & PIN_MOSI) != 0;
    if (reset == chip_reset && sck_line == chip_sck && mosi == chip_mosi)
        return;
    chip_reset = reset;
    chip_sck = sck_line;
    chip_mosi = mosi;
    if (chip_leaves_next)
        pull_chip(time_ns);
    if (chip == nullptr)
        return;
    chip->pins(time_ns, reset, sck_line, mosi);
    chip_leaves_next = sck_rises >= faults.pull_chip_after;
}

// The chip keeps its memories; it only sees nothing more and drives nothing.
void parport::pull_chip(uint64_t time_ns)
{
    if (chip == nullptr)
        return;
    chip = nullptr;
    log.note(time_ns, "fault: the chip leaves its socket, MISO floats high");
}

// The parallel port's three registers: the data and control latches, the
// control pins' inversion and open-collector drive onto the adapter's
// lines, and the status register's pins. Which pin reaches which line is the
// cable's (port_wiring.hpp); what the lines carry is read back from the
// connector, where the chip and the faults have their say. An ECP port has
// an extended control register too, at
// base + 0x402, left by the BIOS in ECP mode: while its mode is one of the
// FIFO modes, the data register's writes go to the FIFO, not the pins.
#pragma once

#include <cstdint>

#include "pc/sim/chip_state.hpp"
#include "pc/sim/event_log.hpp"
#include "pc/sim/port_wiring.hpp"
#include "pc/sim/wires.hpp"

constexpr uint16_t PARPORT_DATA = 0;            // the data register's offset
constexpr uint16_t PARPORT_CONTROL = 2;         // the control register's offset
constexpr uint8_t PARPORT_CTRL_INVERT = 0x0B;   // control bits whose pins the port inverts
constexpr uint8_t PARPORT_CTRL_PINS = 0x0F;
constexpr uint8_t PARPORT_CTRL_KEPT = 0x30;     // interrupt enable and direction: read as written
constexpr uint8_t PARPORT_CTRL_READ_ONES = 0xC0;  // not implemented, read high
constexpr uint8_t PARPORT_STATUS_INVERT = 0x80; // the status bit whose pin the port inverts
constexpr uint16_t PARPORT_ECR = 0x402;         // the extended control register's offset
constexpr uint8_t PARPORT_ECR_AT_BOOT = 0x75;   // ECP mode, interrupts off, the FIFO empty
constexpr unsigned PARPORT_FIFO_MODES_FROM = 2;  // modes 010 on: FIFO, ECP, EPP, test, configuration

// What latches at these levels drive on the lines through `wiring`.
inline uint16_t parport_drive(const chip_state& state, const port_wiring& wiring)
{
    return wiring.drive(state.data_latch, static_cast<uint8_t>(state.ctrl_latch ^ PARPORT_CTRL_INVERT));
}

class parport {
public:
    // The registers start at the latches in `state`, which then follow every
    // write; the port drives `wires` through `wiring`, a copy of which it
    // keeps. Both `state` and `wires` must outlive the port.
    parport(uint16_t base, chip_state& state, connector& wires, const port_wiring& wiring);
    // From now on the port has the extended control register, as the BIOS
    // left it; `log` hears of each change of its mode and must outlive the port.
    void add_ecr(event_log& log);

    // True for base, base + 1 and base + 2, and the ECR where there is one.
    bool decodes(uint16_t address) const
    {
        return static_cast<uint16_t>(address - base) <= 2 ||
               (ecr_log != nullptr && address == static_cast<uint16_t>(base + PARPORT_ECR));
    }
    void write(uint64_t time_ns, uint16_t address, uint8_t value);
    // The registers take the write: the levels the pins then drive, for
    // the caller to put on the lines; -1 when it does not reach the pins.
    int take(uint64_t time_ns, uint16_t address, uint8_t value)
    {
        const auto reg = static_cast<uint16_t>(address - base);
        if (reg == PARPORT_CONTROL)
            state.ctrl_latch = value;
        else if (reg == PARPORT_DATA && data_to_pins())
            state.data_latch = value;
        else
            return take_other(time_ns, reg, value);
        return parport_drive(state, wiring);
    }
    // Open collector: a control pin reads high only while nothing pulls it
    // low. The control register is read here, where the bus can take it in:
    // MISO and SCK are read there bit by bit.
    uint8_t read(uint16_t address) const
    {
        if (static_cast<uint16_t>(address - base) != PARPORT_CONTROL)
            return read_other(static_cast<uint16_t>(address - base));
        const uint8_t driven = static_cast<uint8_t>((state.ctrl_latch ^ PARPORT_CTRL_INVERT) & PARPORT_CTRL_PINS);
        const uint8_t pins = wiring.control_pins(driven, wires.levels());
        return static_cast<uint8_t>(((pins ^ PARPORT_CTRL_INVERT) & PARPORT_CTRL_PINS) |
                                    (state.ctrl_latch & PARPORT_CTRL_KEPT) | PARPORT_CTRL_READ_ONES);
    }

private:
    bool data_to_pins() const { return ecr_log == nullptr || (ecr >> 5) < PARPORT_FIFO_MODES_FROM; }
    // The ECR's write, a data write to the FIFO, the status register's: -1.
    [[gnu::noinline]] int take_other(uint64_t time_ns, uint16_t reg, uint8_t value);
    // The data, status and extended control registers.
    [[gnu::noinline]] uint8_t read_other(uint16_t reg) const;
    // Out of line too: its note would make every write save registers.
    [[gnu::noinline]] void write_ecr(uint64_t time_ns, uint8_t value);

    uint16_t base;
    chip_state& state;
    connector& wires;
    const port_wiring wiring;  // its own: read at every access
    event_log* ecr_log = nullptr;  // nullptr: no ECR
    uint8_t ecr = PARPORT_ECR_AT_BOOT;
};

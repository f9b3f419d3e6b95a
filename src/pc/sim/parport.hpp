// The parallel port's three registers: the data and control latches, the
// control pins' inversion and open-collector drive onto the adapter's
// lines, and the status register with nothing on its pins. What the lines
// carry is read back from the connector, where the chip and the faults
// have their say.
#pragma once

#include <cstdint>

#include "pc/sim/chip_state.hpp"
#include "pc/sim/wires.hpp"

constexpr uint8_t PARPORT_CTRL_INVERT = 0x0B;   // control bits whose pins the port inverts
constexpr uint8_t PARPORT_STATUS_IDLE = 0x7F;   // nothing drives the status pins

// What latches at these levels drive on the lines.
uint16_t parport_drive(const chip_state& state);

class parport {
public:
    // The registers start at the latches in `state`, which then follow every
    // write; the port drives `wires`. Both must outlive the port.
    parport(uint16_t base, chip_state& state, connector& wires);

    // True for base, base + 1 and base + 2.
    bool decodes(uint16_t address) const { return static_cast<uint16_t>(address - base) <= 2; }
    void write(uint64_t time_ns, uint16_t address, uint8_t value);
    uint8_t read(uint16_t address) const;

private:
    uint16_t base;
    chip_state& state;
    connector& wires;
};

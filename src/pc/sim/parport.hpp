// The parallel port with the programming adapter plugged in: the data,
// status and control registers, the control pins' inversion and open-collector
// drive, and the adapter's wiring to the chip's RESET, SCK, MOSI and MISO.
#pragma once

#include <cstdint>

#include "pc/sim/at90s1200.hpp"
#include "pc/sim/chip_state.hpp"

constexpr uint8_t PARPORT_CTRL_INVERT = 0x0B;   // control bits whose pins the port inverts
constexpr uint8_t PARPORT_STATUS_IDLE = 0x7F;   // nothing drives the status pins

class parport {
public:
    // The registers start at the latches in `state`, which then follow every
    // write; `chip` (nullptr: empty socket) gets the pin levels they give at
    // time 0. Both must outlive the port.
    parport(uint16_t base, chip_state& state, at90s1200* chip);

    // True for base, base + 1 and base + 2.
    bool decodes(uint16_t address) const { return static_cast<uint16_t>(address - base) <= 2; }
    void write(uint64_t time_ns, uint16_t address, uint8_t value);
    uint8_t read(uint64_t time_ns, uint16_t address) const;

private:
    void update_chip_pins(uint64_t time_ns);

    uint16_t base;
    chip_state& state;
    at90s1200* chip;
    bool chip_reset;
    bool chip_sck;
    bool chip_mosi;
};

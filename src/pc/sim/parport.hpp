// The parallel port with the programming adapter plugged in: the data,
// status and control registers, the control pins' inversion and open-collector
// drive, the adapter's wiring to the chip's RESET, SCK, MOSI and MISO, and the
// faults a real setup can have on those wires. The wiring is this model's own
// copy, apart from the programmer's (link/port_lines.hpp) on purpose: it is
// what the programmer is tested against.
#pragma once

#include <cstdint>

#include "pc/sim/at90s1200.hpp"
#include "pc/sim/chip_state.hpp"
#include "pc/sim/event_log.hpp"
#include "pc/sim/vcd_trace.hpp"

constexpr uint8_t PARPORT_CTRL_INVERT = 0x0B;   // control bits whose pins the port inverts
constexpr uint8_t PARPORT_STATUS_IDLE = 0x7F;   // nothing drives the status pins

constexpr uint64_t NO_FAULT = UINT64_MAX;

// Each fault strikes once the SCK line has risen so many times in the run.
struct adapter_faults {
    uint64_t short_sck_after = NO_FAULT;  // then SCK stays low: a short or a dead buffer
    uint64_t pull_chip_after = NO_FAULT;  // then the chip leaves its socket
};

class parport {
public:
    // The registers start at the latches in `state`, which then follow every
    // write; the chip in the `socket` (nullptr: empty) gets the pin levels they
    // give at time 0, and so does `trace` when there is one. All must outlive
    // the port; `log` hears of each fault as it strikes.
    parport(uint16_t base, chip_state& state, at90s1200* socket, event_log& log,
            const adapter_faults& faults, vcd_trace* trace);

    // True for base, base + 1 and base + 2.
    bool decodes(uint16_t address) const { return static_cast<uint16_t>(address - base) <= 2; }
    void write(uint64_t time_ns, uint16_t address, uint8_t value);
    uint8_t read(uint64_t time_ns, uint16_t address) const;

private:
    uint8_t control_pins(uint64_t time_ns) const;
    uint16_t lines(uint64_t time_ns) const;
    void follow_sck(uint64_t time_ns);
    void update_chip_pins(uint64_t time_ns);
    void pull_chip(uint64_t time_ns);

    uint16_t base;
    chip_state& state;
    at90s1200* chip;
    event_log& log;
    adapter_faults faults;
    vcd_trace* trace;
    bool sck_driven;          // the port's own drive of SCK
    bool sck_line;            // the level on the wire, which a short holds low
    bool sck_shorted = false;
    uint64_t sck_rises = 0;   // rising edges on the wire in this run
    bool chip_leaves_next = false;
    bool chip_reset;
    bool chip_sck;
    bool chip_mosi;
};

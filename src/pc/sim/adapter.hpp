// A parallel port and the programming adapter plugged into it, put
// together: the port drives the connector's lines, and the chip in the
// socket, the faults and the trace each listen to the lines they care about.
// Without the adapter the port is bare: nothing meets its pins, so its
// registers read back what was written and its inputs float high.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/sim/sim_chip.hpp"
#include "pc/sim/chip_socket.hpp"
#include "pc/sim/chip_state.hpp"
#include "pc/sim/event_log.hpp"
#include "pc/sim/parport.hpp"
#include "pc/sim/port_wiring.hpp"
#include "pc/sim/sim_cables.hpp"
#include "pc/sim/socket_hand.hpp"
#include "pc/vcd_trace.hpp"
#include "pc/sim/wire_faults.hpp"
#include "pc/sim/wire_trace.hpp"
#include "pc/sim/wires.hpp"

struct adapter_setup {
    uint16_t base;
    const sim_cable* cable;       // how the port's pins reach the lines; nullptr: no adapter
    bool chip;                    // false: the socket is empty
    bool ecp;                     // the port has an ECR, in ECP mode
    chip_conditions conditions;
    adapter_faults faults;
    chip_sequence* sequence = nullptr;  // the chips a hand puts in the socket in turn; nullptr: none
    bool short_way = true;  // false: every write is told along the lines, also with no one but the chip listening
};

class sim_adapter {
public:
    // The port's latches and the chip's memories are in `state`; the chip
    // and `trace`, when there is one, get the lines' levels at time 0. All
    // must outlive the adapter; `log` hears of each fault as it strikes.
    // Without the adapter there is no chip, no fault and nothing to trace.
    sim_adapter(const adapter_setup& setup, chip_state& state, event_log& log, vcd_trace* trace);
    sim_adapter(const sim_adapter&) = delete;
    sim_adapter& operator=(const sim_adapter&) = delete;

    bool decodes(uint16_t address) const { return port.decodes(address); }
    // With no fault on the lines, no trace and no hand, only the socket
    // listens: a write that moves the chip's pins gives them to it at once.
    void write(uint64_t time_ns, uint16_t address, uint8_t value)
    {
        if (plain) {
            const int levels = port.take(time_ns, address, value);
            if (levels < 0)
                return;
            const auto changed =
                static_cast<uint16_t>(wires.drive_untold(static_cast<uint16_t>(levels)) & LINE_CHIP_INPUTS);
            if (changed != 0)
                socket.wires_changed(time_ns, changed);
            return;
        }
        if (hand)
            hand->advance(time_ns);
        port.write(time_ns, address, value);
    }
    uint8_t read(uint16_t address) const { return port.read(address); }

    // The chip the run began with, in its socket or pulled out; nullptr when there was none.
    const sim_chip* chip() const { return chip_model ? &*chip_model : nullptr; }
    // The chip, when there was one, tells the log what it has left to say;
    // a sequence's chip in the socket is saved.
    void end_of_run(uint64_t time_ns);

private:
    port_wiring wiring;
    connector wires;
    parport port;
    std::optional<sim_chip> chip_model;
    chip_socket socket;
    std::optional<sck_short> short_fault;
    std::optional<chip_pull> pull_fault;
    std::optional<sck_stray> stray_fault;
    std::optional<wire_trace> tracer;
    std::optional<socket_hand> hand;
    bool plain = false;  // the socket is the lines' only listener and no line has a fault
};

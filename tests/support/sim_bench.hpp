// A fresh simulated PC installed for one test, with the programmer's own
// state set back to how a run starts, and readers for what the wires saw.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/link_context.hpp"
#include "pc/sim/sim_pc.hpp"

// One byte as it crossed the wires: what MOSI carried and MISO answered,
// each bit taken at SCK's rising edge, and when its last bit rose.
struct wire_byte {
    uint8_t mosi;
    uint8_t miso;
    uint64_t time_ns;
};

struct sim_bench {
    chip_state state;  // a blank chip of the config's part
    event_log log{nullptr, true};
    std::unique_ptr<sim_pc> pc;

    explicit sim_bench(const sim_config& config = sim_config{});
    ~sim_bench();

    // The values written to `address`, in order.
    std::vector<uint8_t> writes_to(uint16_t address) const;
    // The bytes clocked over the wires since recording began.
    std::vector<wire_byte> wire_bytes() const;
    // wire_bytes() grouped in fours, MOSI side.
    std::vector<std::array<uint8_t, 4>> instructions_sent() const;
    uint64_t ticks_now() const;
};

// The link a test drives the bench's adapter through, as a run starts it:
// the port at 0x378, the transfer's defaults.
inline link_context bench_link() { return {{0x378, 0x37A, 0, 0}}; }

// Ticks of the timer's input clock in a span of virtual time.
uint64_t ns_to_ticks(uint64_t ns);

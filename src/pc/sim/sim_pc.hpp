// The simulated PC: a bus whose virtual clock advances only with port
// accesses, the 8254 timer, the interrupt vector table, the BIOS table and a
// parallel port, bare or with the adapter and a chip in its socket plugged
// in; optionally paced to the wall clock and traced on the adapter's wires.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pc/pc_board.hpp"
#include "pc/sim/adapter.hpp"
#include "pc/sim/sim_chip.hpp"
#include "pc/sim/chip_parts.hpp"
#include "pc/sim/chip_sequence.hpp"
#include "pc/sim/chip_state.hpp"
#include "pc/sim/event_log.hpp"
#include "pc/sim/sim_cables.hpp"
#include "pc/vcd_trace.hpp"
#include "pc/sim/wire_faults.hpp"

struct sim_config {
    uint16_t bios[4] = {0x378, 0, 0, 0};  // LPT1 to LPT4
    bool adapter = true;                  // false: nothing plugged into the port, which is bare
    uint16_t adapter_base = 0;            // its port; 0: the first non-zero BIOS entry
    bool chip = true;                     // false: the adapter's socket is empty
    bool ecp = false;                     // the port has an ECR the BIOS left in ECP mode
    uint64_t io_time_ns = 1000;           // the cost of one port access
    uint32_t chip_clock_hz = 4000000;     // the chip's own clock (crystal or oscillator)
    uint64_t short_sck_after = NO_FAULT;  // rising SCK edges before the adapter holds SCK low
    uint64_t pull_chip_after = NO_FAULT;  // rising SCK edges before the chip leaves its socket
    bool stray_sck = false;               // a stray pulse on SCK as RESET first falls
    uint64_t lose_sck_after = NO_FAULT;   // rising SCK edges before the chip misses one pulse
    bool miso_low = false;                // MISO shorted to ground
    uint64_t flip_miso_after = NO_FAULT;  // rising SCK edges before one bit on MISO is flipped
    const sim_part* chip_part = &sim_default_part();  // the part in the socket
    const sim_cable* chip_cable = &sim_default_cable();  // the adapter's wiring
    uint32_t chip_supply_mv = 5000;       // sets how long the chip's writes and erases take
    unsigned chip_grade = 4;              // the chip's speed grade: AT90S1200-4 or -12
    bool realtime = false;                // virtual time held back to the wall clock
    chip_sequence* sequence = nullptr;    // the chips a hand puts in the socket in turn, instead of one
    // false: every access on its own, each reading of a wait and each read
    // of a run of reads, and every write told along the adapter's lines
    bool fast_forward = true;
    // What the program's wait in progress still has to run, in ticks since
    // its last reading of the clock, 0 for none; nullptr: no wait is known.
    uint32_t (*wait_left)() = nullptr;
};

// The adapter as `config` gives it, plugged in at `base`.
adapter_setup adapter_setup_for(const sim_config& config, uint16_t base);

struct port_access {
    uint64_t time_ns;  // when the access took place
    uint16_t address;
    uint8_t value;     // written, or read back
    bool write;
};

class sim_pc final : public pc_board {
public:
    // `state` gives the chip's memories and the port's levels at the start and
    // receives the port's levels as they change; `trace`, when given, gets the
    // adapter's lines from time 0 on. Both must outlive the PC.
    sim_pc(const sim_config& config, chip_state& state, event_log& log,
           vcd_trace* trace = nullptr);
    ~sim_pc() override;

    void port_out(uint16_t address, uint8_t value) override;
    uint8_t port_in(uint16_t address) override;
    uint8_t port_in_repeat(uint16_t address, unsigned count) override;

    uint64_t now_ns() const;
    // Port accesses so far, skipped readings of a wait included.
    uint64_t access_count() const;
    // Every port access from now on is kept for accesses().
    void record_accesses(bool on);
    const std::vector<port_access>& accesses() const;
    // The chip in the socket, nullptr when there is none.
    const sim_chip* chip() const;
    // The run ends now: the chip, when there is one, tells the log what it
    // has left to say.
    void end_of_run();

private:
    // Out of line, so that the step over a run of reads saves no registers.
    [[gnu::noinline]] uint8_t read_each(uint16_t address, unsigned count);

    struct impl;
    std::unique_ptr<impl> self;
};

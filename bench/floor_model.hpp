// The least time a run of each benchmarked command can take: the waits that
// the chip and the protocol require plus the port accesses that the line
// changes, the time base and the bit transfer make, counted from the
// algorithms themselves rather than from the code under test.
#pragma once

#include <cstdint>

// What a command does between entering and leaving programming mode.
struct command_shape {
    unsigned reads;   // instructions without a wait after them
    unsigned writes;  // instructions each followed by the write wait
    unsigned erases;  // Chip Erase: the erase wait, then RESET raised
    uint32_t supply_mv = 5000;  // the chip's supply, which sets both waits
};

struct floor_cost {
    uint64_t accesses;        // accesses of the parallel port's registers
    uint64_t timer_accesses;  // accesses of the timer's ports
    uint64_t wait_ticks;      // ticks of the 1,193,180 Hz timer clock spent waiting
};

// The named durations: the whole part of the nominal time in ticks, less 10.
uint64_t wait_ticks_for_ms(unsigned ms);

// The waits after a write and after Chip Erase at a supply voltage: the
// datasheet's least time for the next lower voltage it tabulates, in whole
// ticks rounded up; after Chip Erase at least the named 10 ms.
uint64_t write_wait_ticks(uint32_t supply_mv);
uint64_t erase_wait_ticks(uint32_t supply_mv);

floor_cost run_floor(const command_shape& shape);

// The floor in nanoseconds for a bus time of `io_time_ns` per access.
double floor_ns(const floor_cost& cost, uint64_t io_time_ns);

// The floor where the port's accesses and the timer's cost differently, as
// on the Linux PC, whose timer is emulated in the process.
double floor_ns(const floor_cost& cost, double port_access_ns, double timer_access_ns);

// The chip's timing rules, each a least duration in whole nanoseconds, the
// narrowest margin a run left on each of them, and the write and erase
// cycles that its supply voltage sets.
#pragma once

#include <cstdint>
#include <string>

#include "pc/sim/event_log.hpp"

constexpr uint64_t NOT_SEEN = UINT64_MAX;

struct timing_rule {
    const char* name;  // "SCK high"
    uint64_t least_ns;
    uint64_t narrowest_ns = NOT_SEEN;  // the shortest duration measured
};

// Records `measured_ns` and tells whether it keeps the rule.
bool rule_kept(timing_rule& rule, uint64_t measured_ns);

// "SCK high 1000 ns, needs at least 1001 ns"
std::string rule_text(const timing_rule& rule, uint64_t measured_ns);

// Every rule the chip judges, set for its clock and its supply voltage.
struct chip_rules {
    timing_rule sck_low;           // each low phase of SCK: more than 1 clock
    timing_rule sck_high;          // each high phase: more than 4 clocks
    timing_rule mosi_setup;        // MOSI steady before SCK rises: 1 clock
    timing_rule mosi_hold;         // MOSI steady after SCK rises: 2 clocks
    timing_rule sck_low_at_reset;  // SCK low before RESET falls: 1 clock
    timing_rule reset_pulse;       // RESET high between two falls: 2 clocks
    timing_rule reset_low;         // RESET low before Programming Enable: 20 ms
    timing_rule write_wait;        // from a write's last bit to the next instruction's first
    timing_rule erase_wait;        // from Chip Erase's last bit to RESET rising
};

chip_rules chip_rules_for(uint32_t clock_hz, uint32_t supply_mv);

// One line for each rule seen in the run: its narrowest duration, the limit
// and the margin between them, negative when the rule was broken.
void report_margins(event_log& log, uint64_t time_ns, const chip_rules& rules);

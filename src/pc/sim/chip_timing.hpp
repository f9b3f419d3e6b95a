// The chip's timing rules, each a least duration in whole nanoseconds, and
// the narrowest margin a run left on each of them.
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

// A rule of at least (more than, when `beyond`) `clocks` periods of a
// `clock_hz` clock: a duration in whole nanoseconds keeps the rule exactly
// when it keeps this one.
timing_rule clock_rule(const char* name, uint64_t clocks, bool beyond, uint32_t clock_hz);

// Records `measured_ns` and tells whether it keeps the rule.
bool rule_kept(timing_rule& rule, uint64_t measured_ns);

// "SCK high 1000 ns, needs at least 1001 ns"
std::string rule_text(const timing_rule& rule, uint64_t measured_ns);

// One line for a rule seen in the run: its narrowest duration, the limit and
// the margin between them, negative when the rule was broken.
void report_margin(event_log& log, uint64_t time_ns, const timing_rule& rule);

// Limits in chip clocks become whole nanoseconds so that integer comparisons
// give the exact answer: "more than 333.3 ns" and "at least 333.3 ns" are
// both "at least 334 ns", "more than 250 ns" is "at least 251 ns".
#include "pc/sim/chip_timing.hpp"

namespace {

constexpr uint64_t NS_PER_S = 1000000000;

std::string ns(uint64_t duration) { return std::to_string(duration) + " ns"; }

}  // namespace

timing_rule clock_rule(const char* name, uint64_t clocks, bool beyond, uint32_t clock_hz)
{
    const uint64_t scaled = clocks * NS_PER_S;
    const uint64_t least = beyond ? scaled / clock_hz + 1 : (scaled + clock_hz - 1) / clock_hz;
    return {name, least};
}

bool rule_kept(timing_rule& rule, uint64_t measured_ns)
{
    if (measured_ns < rule.narrowest_ns)
        rule.narrowest_ns = measured_ns;
    return measured_ns >= rule.least_ns;
}

std::string rule_text(const timing_rule& rule, uint64_t measured_ns)
{
    return std::string(rule.name) + " " + ns(measured_ns) + ", needs at least " + ns(rule.least_ns);
}

void report_margin(event_log& log, uint64_t time_ns, const timing_rule& rule)
{
    if (rule.narrowest_ns == NOT_SEEN)
        return;
    const bool short_of = rule.narrowest_ns < rule.least_ns;
    const uint64_t gap = short_of ? rule.least_ns - rule.narrowest_ns : rule.narrowest_ns - rule.least_ns;
    log.note(time_ns, "narrowest " + rule_text(rule, rule.narrowest_ns) + ": margin " +
                          (short_of ? "-" : "") + ns(gap));
}

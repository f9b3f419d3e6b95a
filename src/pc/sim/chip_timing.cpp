// Limits in chip clocks become whole nanoseconds so that integer comparisons
// give the exact answer: "more than 333.3 ns" and "at least 333.3 ns" are
// both "at least 334 ns", "more than 250 ns" is "at least 251 ns".
//
// The write and erase cycles are the datasheet's least waits for the supply
// voltage, taken for the next lower voltage it tabulates. They are kept here,
// apart from the programmer's own table, so that the chip judges the
// programmer rather than agreeing with it.
#include "pc/sim/chip_timing.hpp"

#include <initializer_list>
#include <iterator>

namespace {

constexpr uint64_t NS_PER_S = 1000000000;
constexpr uint64_t NS_PER_MS = 1000000;

struct supply_row {
    uint32_t from_mv;  // the tabulated voltage; the last row holds below it too
    uint64_t write_ns;
    uint64_t erase_ns;
};

constexpr supply_row SUPPLY_TABLE[] = {
    {5000, 4 * NS_PER_MS, 8 * NS_PER_MS},
    {4000, 6 * NS_PER_MS, 12 * NS_PER_MS},
    {3600, 7 * NS_PER_MS, 14 * NS_PER_MS},
    {3200, 9 * NS_PER_MS, 18 * NS_PER_MS},
};

const supply_row& supply_row_for(uint32_t supply_mv)
{
    for (const supply_row& row : SUPPLY_TABLE)
        if (supply_mv >= row.from_mv)
            return row;
    return SUPPLY_TABLE[std::size(SUPPLY_TABLE) - 1];
}

// At least (more than, when `beyond`) `clocks` periods of the chip's clock.
timing_rule clock_rule(const char* name, uint64_t clocks, bool beyond, uint32_t clock_hz)
{
    const uint64_t scaled = clocks * NS_PER_S;
    const uint64_t least = beyond ? scaled / clock_hz + 1 : (scaled + clock_hz - 1) / clock_hz;
    return {name, least};
}

std::string ns(uint64_t duration) { return std::to_string(duration) + " ns"; }

void report_margin(event_log& log, uint64_t time_ns, const timing_rule& rule)
{
    if (rule.narrowest_ns == NOT_SEEN)
        return;
    const bool short_of = rule.narrowest_ns < rule.least_ns;
    const uint64_t gap = short_of ? rule.least_ns - rule.narrowest_ns : rule.narrowest_ns - rule.least_ns;
    log.note(time_ns, "narrowest " + rule_text(rule, rule.narrowest_ns) + ": margin " +
                          (short_of ? "-" : "") + ns(gap));
}

}  // namespace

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

chip_rules chip_rules_for(uint32_t clock_hz, uint32_t supply_mv)
{
    const supply_row& supply = supply_row_for(supply_mv);
    return {
        clock_rule("SCK low", 1, true, clock_hz),
        clock_rule("SCK high", 4, true, clock_hz),
        clock_rule("MOSI setup", 1, false, clock_hz),
        clock_rule("MOSI hold", 2, false, clock_hz),
        clock_rule("SCK low before RESET fall", 1, false, clock_hz),
        clock_rule("RESET pulse", 2, false, clock_hz),
        {"RESET low before Programming Enable", 20 * NS_PER_MS},
        {"wait after write", supply.write_ns},
        {"wait after Chip Erase", supply.erase_ns},
    };
}

void report_margins(event_log& log, uint64_t time_ns, const chip_rules& rules)
{
    for (const timing_rule* rule :
         {&rules.sck_low, &rules.sck_high, &rules.mosi_setup, &rules.mosi_hold, &rules.sck_low_at_reset,
          &rules.reset_pulse, &rules.reset_low, &rules.write_wait, &rules.erase_wait})
        report_margin(log, time_ns, *rule);
}

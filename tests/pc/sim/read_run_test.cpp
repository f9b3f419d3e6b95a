// A run of reads of one register in one call on the simulated PC against the
// same reads one by one: the last value, the clock, the period ends taken
// (with a handler that writes to the port in between), the access record.
#include <gtest/gtest.h>

#include <vector>

#include "pc/pc.hpp"
#include "pc/sim/sim_pc.hpp"

namespace {

constexpr uint16_t DATA = 0x378;
constexpr uint16_t STATUS = 0x379;
constexpr uint16_t CONTROL = 0x37A;
constexpr unsigned RUNS = 40;

struct read_run {
    std::vector<uint8_t> values;  // the last of each run
    std::vector<uint64_t> ticks_at;
    uint64_t end_ns = 0;
    std::vector<port_access> accesses;
};

sim_pc* ticking_pc = nullptr;
read_run* ticking_run = nullptr;

// Each period end writes the data latch, so a run of reads of it that a
// period end falls in must read what the handler wrote.
void write_at_tick()
{
    ticking_run->ticks_at.push_back(ticking_pc->now_ns());
    ticking_pc->port_out(DATA, static_cast<uint8_t>(0x80 + ticking_run->ticks_at.size()));
}

struct read_case {
    const char* name;
    uint16_t address;
    unsigned count;
    bool recorded;
};

read_run read_runs(const read_case& c, bool in_one_call)
{
    chip_state state = blank_chip_state();
    event_log log;
    sim_pc pc({}, state, log);
    read_run run;
    ticking_pc = &pc;
    ticking_run = &run;
    pc.vector_set(INT_TIMER_TICK, write_at_tick);
    pc.record_accesses(c.recorded);
    for (unsigned i = 0; i < RUNS; ++i) {
        pc.port_out(CONTROL, static_cast<uint8_t>(i & 0x0F));
        uint8_t value = 0;
        if (in_one_call)
            value = pc.port_in_repeat(c.address, c.count);
        else
            for (unsigned n = 0; n < c.count; ++n)
                value = pc.port_in(c.address);
        run.values.push_back(value);
    }
    run.end_ns = pc.now_ns();
    run.accesses = pc.accesses();
    ticking_run = nullptr;
    return run;
}

TEST(read_run, ARunInOneCallIsItsReadsOneByOne)
{
    const read_case cases[] = {
        {"data, across the period ends whose handler writes it", DATA, 3001, false},
        {"status, across the period ends", STATUS, 2999, false},
        {"control, one read", CONTROL, 1, false},
        {"control, a few", CONTROL, 7, false},
        {"the timer's count, not the port's", 0x40, 50, false},
        {"no device", 0x1234, 20, false},
        {"recorded", CONTROL, 5, true},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        const read_run each = read_runs(c, false);
        const read_run one_call = read_runs(c, true);
        EXPECT_EQ(one_call.values, each.values);
        EXPECT_EQ(one_call.ticks_at, each.ticks_at);
        EXPECT_EQ(one_call.end_ns, each.end_ns);
        ASSERT_EQ(one_call.accesses.size(), each.accesses.size());
        for (size_t i = 0; i < each.accesses.size(); ++i) {
            EXPECT_EQ(one_call.accesses[i].time_ns, each.accesses[i].time_ns) << i;
            EXPECT_EQ(one_call.accesses[i].address, each.accesses[i].address) << i;
            EXPECT_EQ(one_call.accesses[i].value, each.accesses[i].value) << i;
        }
    }
}

// The cases above must reach what they are about: period ends inside runs,
// and a record of every read.
TEST(read_run, TheRunsMeetPeriodEndsAndTheRecordHoldsEachRead)
{
    const read_run data = read_runs({"", DATA, 3001, false}, true);
    ASSERT_GE(data.ticks_at.size(), 2u);
    EXPECT_NE(data.values.back(), 0x00) << "the handler's write read back";
    const read_run recorded = read_runs({"", CONTROL, 5, true}, true);
    EXPECT_EQ(recorded.accesses.size(), RUNS * 6u);
}

}  // namespace

// Tick counting from nanoseconds and INT 1Ch delivery through the vector table.
#include "pc/pc_timer.hpp"

#include <gtest/gtest.h>

namespace {

TEST(pc_timer, TicksFromNanoseconds)
{
    const struct {
        uint64_t ns;
        uint64_t ticks;
    } cases[] = {
        {0, 0},
        {838, 0},
        {839, 1},
        {1000000000, 1193180},
        {54925493, 65535},  // the first timer period ends between these two
        {54925494, 65536},
        {3600000000000000000, 4295448000000000},    // a thousand years of virtual time
        {UINT64_MAX, 22010286093868762},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ticks_from_ns(c.ns), c.ticks) << c.ns << " ns";
}

int calls = 0;
void count_call() { ++calls; }

struct pc_timer_delivery_test : ::testing::Test {
    pit8254 pit;
    vector_table vectors;
    void SetUp() override
    {
        calls = 0;
        pit_reset(pit);
        vector_table_reset(vectors);
        vector_table_set(vectors, INT_TIMER_TICK, count_call);
    }
};

TEST_F(pc_timer_delivery_test, OneCallPerPeriodEnd)
{
    pc_timer_deliver(pit, vectors, 65535);
    EXPECT_EQ(calls, 0);
    pc_timer_deliver(pit, vectors, 65536);
    EXPECT_EQ(calls, 1);
    pc_timer_deliver(pit, vectors, 65537);
    EXPECT_EQ(calls, 1);
    pc_timer_deliver(pit, vectors, 65536 * 5);
    EXPECT_EQ(calls, 5);
}

TEST_F(pc_timer_delivery_test, CallsWhatTheVectorHoldsNow)
{
    vector_table_set(vectors, INT_TIMER_TICK, bios_default_handler);
    pc_timer_deliver(pit, vectors, 65536);
    EXPECT_EQ(calls, 0);
    vector_table_set(vectors, INT_TIMER_TICK, count_call);
    pc_timer_deliver(pit, vectors, 65536 * 2);
    EXPECT_EQ(calls, 1);
}

}  // namespace

// The 8254 channel 0 model: counts of modes 2, 3 and 0 over their periods,
// the latch, byte order, count 0, restarts and the period ends reported.
#include "pc/pit8254.hpp"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t MODE2 = 0x34;  // channel 0, low then high, rate generator
constexpr uint8_t MODE3 = 0x36;  // channel 0, low then high, square wave
constexpr uint8_t MODE0 = 0x30;  // channel 0, low then high, interrupt on terminal count
constexpr uint8_t LATCH = 0x00;

pit8254 booted()
{
    pit8254 pit;
    pit_reset(pit);
    return pit;
}

void program(pit8254& pit, uint8_t control, uint16_t count, uint64_t tick)
{
    pit_write(pit, PIT_PORT_CMD, control, tick);
    pit_write(pit, PIT_PORT_CH0, static_cast<uint8_t>(count), tick);
    pit_write(pit, PIT_PORT_CH0, static_cast<uint8_t>(count >> 8), tick);
}

uint16_t read_pair(pit8254& pit, uint64_t tick)
{
    uint8_t low = pit_read(pit, PIT_PORT_CH0, tick);
    uint8_t high = pit_read(pit, PIT_PORT_CH0, tick);
    return static_cast<uint16_t>(high << 8 | low);
}

uint16_t latched_count(pit8254& pit, uint64_t tick)
{
    pit_write(pit, PIT_PORT_CMD, LATCH, tick);
    return read_pair(pit, tick);
}

struct count_case {
    uint8_t control;
    uint16_t count;    // as written; 0 is 65536
    uint64_t elapsed;  // ticks since the count's high byte was written
    uint16_t expected;
};

constexpr uint64_t START = 1000;

const count_case count_cases[] = {
    // Mode 2: 65536 (read as 0) down to 1 once per period.
    {MODE2, 0, 0, 0},
    {MODE2, 0, 1, 65535},
    {MODE2, 0, 32768, 32768},
    {MODE2, 0, 65535, 1},
    {MODE2, 0, 65536, 0},
    {MODE2, 0, 65537, 65535},
    {MODE2, 1000, 0, 1000},
    {MODE2, 1000, 999, 1},
    {MODE2, 1000, 1000, 1000},
    {MODE2, 1000, 2500, 500},
    // Mode 3: down by two, twice per period.
    {MODE3, 0, 0, 0},
    {MODE3, 0, 1, 65534},
    {MODE3, 0, 16384, 32768},
    {MODE3, 0, 32767, 2},
    {MODE3, 0, 32768, 0},
    {MODE3, 0, 32769, 65534},
    {MODE3, 0, 65535, 2},
    {MODE3, 0, 65536, 0},
    {MODE3, 1000, 1, 998},
    {MODE3, 1000, 499, 2},
    {MODE3, 1000, 500, 1000},
    {MODE3, 1000, 1000, 1000},
    // Mode 3, odd count: 5 4 2 in the high half, 5 2 in the low half.
    {MODE3, 5, 0, 5},
    {MODE3, 5, 1, 4},
    {MODE3, 5, 2, 2},
    {MODE3, 5, 3, 5},
    {MODE3, 5, 4, 2},
    {MODE3, 5, 5, 5},
    // Mode 0 counts once through zero and on, wrapping.
    {MODE0, 100, 0, 100},
    {MODE0, 100, 100, 0},
    {MODE0, 100, 101, 65535},
};

TEST(pit8254, LatchedCountFollowsTheModeOverPeriods)
{
    for (const count_case& c : count_cases) {
        pit8254 pit = booted();
        program(pit, c.control, c.count, START);
        EXPECT_EQ(latched_count(pit, START + c.elapsed), c.expected)
            << "control 0x" << std::hex << int{c.control} << std::dec << " count " << c.count
            << " after " << c.elapsed;
    }
}

TEST(pit8254, BootsInMode3WithCount65536FromTickZero)
{
    pit8254 pit = booted();
    EXPECT_EQ(pit_mode(pit), 3);
    EXPECT_EQ(latched_count(pit, 0), 0);
    EXPECT_EQ(latched_count(pit, 1), 65534);
    EXPECT_EQ(latched_count(pit, 32769), 65534);
}

TEST(pit8254, ModeFromControlWord)
{
    const struct {
        uint8_t control;
        uint8_t mode;
    } cases[] = {{0x34, 2}, {0x36, 3}, {0x30, 0}, {0x3C, 2}, {0x3E, 3}, {0x35, 2}};
    for (const auto& c : cases) {
        pit8254 pit = booted();
        program(pit, c.control, 0, 10);
        EXPECT_EQ(pit_mode(pit), c.mode) << "control 0x" << std::hex << int{c.control};
    }
}

TEST(pit8254, CountIsWrittenLowByteFirst)
{
    pit8254 pit = booted();
    program(pit, MODE2, 0x03E8, START);
    EXPECT_EQ(latched_count(pit, START), 1000);
    EXPECT_EQ(latched_count(pit, START + 1000), 1000);  // the period is 1000 ticks
}

TEST(pit8254, CountingStartsWhenTheHighByteIsWritten)
{
    pit8254 pit = booted();
    pit_write(pit, PIT_PORT_CMD, MODE2, 100);
    pit_write(pit, PIT_PORT_CH0, 0xE8, 100);
    pit_write(pit, PIT_PORT_CH0, 0x03, 600);
    EXPECT_EQ(latched_count(pit, 600), 1000);
    EXPECT_EQ(latched_count(pit, 700), 900);
}

TEST(pit8254, StoppedBetweenControlWordAndCount)
{
    pit8254 pit = booted();
    pit_write(pit, PIT_PORT_CMD, MODE2, 100);  // boot mode 3 showed 65336 at tick 100
    EXPECT_EQ(latched_count(pit, 5000), 65336);
}

TEST(pit8254, LatchHoldsUntilBothBytesAreRead)
{
    pit8254 pit = booted();
    pit_write(pit, PIT_PORT_CMD, LATCH, 100);                 // 65336 = 0xFF38
    pit_write(pit, PIT_PORT_CMD, LATCH, 300);                 // ignored: still latched
    EXPECT_EQ(pit_read(pit, PIT_PORT_CH0, 500), 0x38);
    EXPECT_EQ(pit_read(pit, PIT_PORT_CH0, 900), 0xFF);
    // Released: reads give the running count, 63536 = 0xF830 at tick 1000.
    EXPECT_EQ(read_pair(pit, 1000), 0xF830);
}

TEST(pit8254, SingleByteAccessModes)
{
    pit8254 pit = booted();
    pit_write(pit, PIT_PORT_CMD, 0x14, 0);  // low byte only, mode 2
    pit_write(pit, PIT_PORT_CH0, 100, 0);
    EXPECT_EQ(pit_read(pit, PIT_PORT_CH0, 30), 70);
    EXPECT_EQ(pit_read(pit, PIT_PORT_CH0, 40), 60);

    pit_write(pit, PIT_PORT_CMD, 0x24, 50);  // high byte only, mode 2
    pit_write(pit, PIT_PORT_CH0, 0x02, 50);  // count 0x200
    pit_write(pit, PIT_PORT_CMD, LATCH, 51);
    EXPECT_EQ(pit_read(pit, PIT_PORT_CH0, 350), 0x01);  // latched 0x1FF
    EXPECT_EQ(pit_read(pit, PIT_PORT_CH0, 350), 0x00);  // one byte released it: 0x0D4
}

TEST(pit8254, OtherChannelsAndPortsAreNotThere)
{
    pit8254 pit = booted();
    pit_write(pit, PIT_PORT_CMD, 0x74, 10);  // channel 1
    pit_write(pit, 0x41, 0x00, 10);
    pit_write(pit, PIT_PORT_CMD, 0xB4, 10);  // channel 2
    pit_write(pit, 0x42, 0x00, 10);
    EXPECT_EQ(pit_mode(pit), 3);
    EXPECT_EQ(latched_count(pit, 10), 65516);
    EXPECT_EQ(pit_read(pit, 0x41, 10), 0xFF);
    EXPECT_EQ(pit_read(pit, PIT_PORT_CMD, 10), 0xFF);
}

struct ends_case {
    const char* name;
    uint8_t control;  // 0: the boot state, no programming
    uint16_t count;
    uint64_t start;
    struct {
        uint64_t tick;
        uint64_t ends;
    } asks[4];
};

const ends_case ends_cases[] = {
    {"boot", 0, 0, 0, {{65535, 0}, {65536, 1}, {65536, 0}, {65536 * 4, 3}}},
    {"mode 2", MODE2, 0, 10, {{65545, 0}, {65546, 1}, {65546 + 65535, 0}, {65546 + 65536, 1}}},
    {"mode 3", MODE3, 1000, 10, {{1009, 0}, {1010, 1}, {5010, 4}, {5500, 0}}},
    {"mode 0 ends once", MODE0, 1000, 10, {{1009, 0}, {1010, 1}, {100000, 0}, {200000, 0}}},
};

TEST(pit8254, PeriodEndsAreReportedOnceEach)
{
    for (const ends_case& c : ends_cases) {
        pit8254 pit = booted();
        if (c.control != 0)
            program(pit, c.control, c.count, c.start);
        for (const auto& ask : c.asks)
            EXPECT_EQ(pit_period_ends(pit, ask.tick), ask.ends) << c.name << " at " << ask.tick;
    }
}

TEST(pit8254, ReprogrammingRestartsThePeriod)
{
    pit8254 pit = booted();
    program(pit, MODE2, 0, 40000);
    EXPECT_EQ(latched_count(pit, 40000), 0);
    EXPECT_EQ(pit_period_ends(pit, 65536), 0);
    EXPECT_EQ(pit_period_ends(pit, 105535), 0);
    EXPECT_EQ(pit_period_ends(pit, 105536), 1);
}

TEST(pit8254, PeriodEndBeforeReprogrammingIsStillReported)
{
    pit8254 pit = booted();
    program(pit, MODE2, 0, 70000);  // the boot period ended at 65536, not asked yet
    EXPECT_EQ(pit_period_ends(pit, 70000), 1);
    EXPECT_EQ(pit_period_ends(pit, 70000 + 65535), 0);
}

}  // namespace

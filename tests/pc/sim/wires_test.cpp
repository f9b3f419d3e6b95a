// The connector on its own: lines one write changes are heard together and
// once, in the order the listeners joined; an answer a listener drives back
// reaches those after it in the same instant; a fault decides only rises;
// the untold drive of a plain run keeps the levels drive() would.
#include "pc/sim/wires.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct heard {
    uint64_t time_ns;
    uint16_t changed;
    uint16_t levels;  // what the lines carried when it heard
    bool operator==(const heard&) const = default;
};

struct recorder final : wire_listener {
    explicit recorder(connector& lines) : wires(lines) {}
    void wires_changed(uint64_t time_ns, uint16_t changed) override
    {
        log.push_back({time_ns, changed, wires.levels()});
        if (answer_sck_with_miso && (changed & LINE_SCK) != 0)
            wires.pull_low(time_ns, LINE_MISO, !wires.high(LINE_SCK));
    }
    connector& wires;
    bool answer_sck_with_miso = false;
    std::vector<heard> log;
};

struct short_after final : wire_fault {
    explicit short_after(unsigned rises) : left(rises) {}
    bool stops_rise(uint64_t time_ns) override
    {
        asked.push_back(time_ns);
        if (left == 0)
            return true;
        --left;
        return false;
    }
    unsigned left;
    std::vector<uint64_t> asked;
};

constexpr uint16_t IDLE = LINE_MISO | LINE_RESET;

TEST(wires_test, LinesOneWriteChangesAreHeardTogetherAndOnce)
{
    connector wires(IDLE);
    recorder chip(wires);
    recorder data_only(wires);
    wires.listen(chip, LINE_RESET | LINE_SCK | LINE_MOSI);
    wires.listen(data_only, 0xFE00);

    wires.drive(1000, IDLE | LINE_SCK | LINE_MOSI);
    wires.drive(2000, IDLE | LINE_SCK | LINE_MOSI);        // nothing changes
    wires.drive(3000, LINE_MISO | LINE_SCK | 0x0200);      // RESET falls, MOSI falls, D1 rises

    const std::vector<heard> expected = {
        {1000, LINE_SCK | LINE_MOSI, IDLE | LINE_SCK | LINE_MOSI},
        {3000, LINE_RESET | LINE_MOSI, LINE_MISO | LINE_SCK | 0x0200},
    };
    EXPECT_EQ(chip.log, expected);
    EXPECT_EQ(data_only.log, (std::vector<heard>{{3000, 0x0200, LINE_MISO | LINE_SCK | 0x0200}}));
}

// The chip answers SCK's edge on MISO: the trace after it hears both at the
// edge's instant in one call; a listener before it hears the answer after.
TEST(wires_test, AnAnswerOnALineReachesTheOtherListenersInTheSameInstant)
{
    connector wires(IDLE);
    recorder before(wires);
    recorder chip(wires);
    recorder trace(wires);
    chip.answer_sck_with_miso = true;
    wires.listen(before, LINE_MISO);
    wires.listen(chip, LINE_SCK);
    wires.listen(trace, LINE_ALL);

    wires.drive(1000, IDLE | LINE_SCK);
    wires.drive(2000, IDLE);

    EXPECT_EQ(before.log, (std::vector<heard>{{2000, LINE_MISO, LINE_RESET}}));
    EXPECT_EQ(trace.log, (std::vector<heard>{{1000, LINE_SCK, IDLE | LINE_SCK},
                                             {2000, LINE_SCK | LINE_MISO, LINE_RESET}}));
    EXPECT_FALSE(wires.high(LINE_MISO));
}

// A short after one rise: asked at each rise the port makes, never at a
// fall or at another line's change; the rise it stops is heard by nobody.
TEST(wires_test, AFaultDecidesEachRiseAndHoldsTheLineLow)
{
    connector wires(0);
    recorder trace(wires);
    short_after fault(1);
    wires.add_fault(LINE_SCK, fault);
    wires.listen(trace, LINE_ALL);

    wires.drive(1000, LINE_SCK);
    wires.drive(2000, 0);
    wires.drive(3000, LINE_MOSI);
    wires.drive(4000, LINE_MOSI | LINE_SCK);
    wires.drive(5000, LINE_SCK);

    EXPECT_EQ(fault.asked, (std::vector<uint64_t>{1000, 4000}));
    EXPECT_EQ(trace.log, (std::vector<heard>{{1000, LINE_SCK, LINE_SCK},
                                             {2000, LINE_SCK, 0},
                                             {3000, LINE_MOSI, LINE_MOSI},
                                             {5000, LINE_MOSI, 0}}));
    EXPECT_FALSE(wires.high(LINE_SCK));
}

// An output pulls a line the port drives high down (open collector); the
// port cannot raise it against the pull.
TEST(wires_test, AnOutputBesideThePortPullsTheLineLow)
{
    connector wires(LINE_MISO);
    wires.pull_low(1000, LINE_MISO, true);
    EXPECT_FALSE(wires.high(LINE_MISO));
    wires.drive(2000, 0);
    wires.drive(3000, LINE_MISO);
    EXPECT_FALSE(wires.high(LINE_MISO));
    wires.pull_low(4000, LINE_MISO, false);
    EXPECT_TRUE(wires.high(LINE_MISO));
}

// The way a write takes when the chip's socket is the only listener and no
// line has a fault: the same levels as drive(), the chip's pull on MISO
// included, and as its answer the lines the listener would have heard of.
TEST(wires_test, AnUntoldDriveKeepsTheLevelsAndReturnsWhatWouldHaveBeenHeard)
{
    const uint16_t inputs = LINE_RESET | LINE_SCK | LINE_MOSI;
    connector told(IDLE);
    connector untold(IDLE);
    recorder listener(told);
    told.listen(listener, inputs);
    told.pull_low(500, LINE_MISO, true);
    untold.pull_low(500, LINE_MISO, true);
    const uint16_t writes[] = {IDLE | LINE_SCK, IDLE | LINE_SCK, LINE_MISO | LINE_MOSI, LINE_MISO | 0x0200,
                               IDLE | LINE_SCK | LINE_MOSI | 0x0200, IDLE};
    uint64_t time_ns = 1000;
    for (uint16_t levels : writes) {
        SCOPED_TRACE(levels);
        const size_t heard_before = listener.log.size();
        told.drive(time_ns, levels);
        const uint16_t changed = untold.drive_untold(levels);
        const uint16_t heard = listener.log.size() > heard_before ? listener.log.back().changed : 0;
        EXPECT_EQ(changed & inputs, heard);
        EXPECT_EQ(untold.levels(), told.levels());
        time_ns += 1000;
    }
    EXPECT_FALSE(untold.high(LINE_MISO));
}

// A change on a line no one listens to changes the level and calls no one.
TEST(wires_test, ALineNoOneListensToChangesAndTellsNoOne)
{
    connector wires(IDLE);
    recorder chip(wires);
    wires.listen(chip, LINE_RESET | LINE_SCK | LINE_MOSI);
    wires.pull_low(1000, LINE_MISO, true);
    EXPECT_FALSE(wires.high(LINE_MISO));
    wires.drive(2000, IDLE | LINE_SCK);
    EXPECT_EQ(chip.log, (std::vector<heard>{{2000, LINE_SCK, LINE_RESET | LINE_SCK}}));
}

}  // namespace

// The AT90S1200 model seen from its pins: instructions bit-banged in at set
// virtual times, answers read off MISO, memories and the event log checked.
#include <gtest/gtest.h>

#include <string>

#include "pc/sim/chip_bench.hpp"

namespace {

TEST(chip, ProgrammingEnableNeedsResetLow20ms)
{
    struct {
        uint64_t held_ns;  // RESET low until the first rising edge of Programming Enable
        bool accepted;
    } const cases[] = {{20 * MS - 1, false}, {20 * MS, true}, {100 * MS, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held_ns);
        chip_bench b;
        b.drive.enter(c.held_ns - b.drive.low_ns);
        EXPECT_EQ(b.last_carried_out(), c.accepted);
        EXPECT_EQ(b.logged("enter programming mode"), c.accepted);
        EXPECT_EQ(b.logged("timing violation: RESET low"), !c.accepted);
        EXPECT_EQ(b.chip.miso(b.drive.now_ns) == miso_drive::none, !c.accepted);
    }
}

TEST(chip, ResetFoundLowCountsAsHeldLongEnough)
{
    chip_bench b({}, false);
    b.drive.wait(1 * MS);
    b.drive.transfer({0xAC, 0x53, 0x00, 0x00});
    EXPECT_TRUE(b.last_carried_out());
}

TEST(chip, MisoUndrivenUntilEnabledThenEchoesThePreviousByte)
{
    chip_bench b;
    EXPECT_EQ(b.chip.miso(b.drive.now_ns), miso_drive::none);
    const frame4 enable_answer = b.drive.enter();
    EXPECT_EQ(enable_answer, (frame4{0xFF, 0xFF, 0xFF, 0xFF}));  // no echo of 0x53
    EXPECT_EQ(b.drive.transfer({0xC0, 0x00, 0x05, 0x77}), (frame4{0x00, 0xC0, 0x00, 0x05}));
    EXPECT_EQ(b.drive.transfer({0xC0, 0x00, 0x06, 0x12}), (frame4{0x77, 0xC0, 0x00, 0x06}));
}

// As every change of MISO, the first one comes after SCK falls, so that a
// logic analyzer sampling at the rising edges reads what the programmer read.
TEST(chip, MisoDrivenFromTheFallAfterProgrammingEnable)
{
    chip_bench b;
    b.drive.set_reset(false);
    b.drive.wait(25 * MS);
    for (unsigned i = 0; i < 31; ++i)
        b.drive.clock_bit(((0xAC530000u >> (31 - i)) & 1) != 0);
    b.drive.mosi = false;
    b.drive.apply();
    b.drive.wait(b.drive.low_ns);
    b.drive.sck = true;
    b.drive.apply();
    const uint64_t last_rise = b.drive.now_ns;
    EXPECT_TRUE(b.chip.instructions().empty()) << "the last bit is taken once its high phase has been seen";
    EXPECT_EQ(b.chip.miso(b.drive.now_ns), miso_drive::none) << "not yet driven";
    b.drive.wait(b.drive.high_ns);
    b.drive.sck = false;
    b.drive.apply();
    EXPECT_TRUE(b.last_carried_out());
    EXPECT_EQ(b.chip.instructions().back().time_ns, last_rise) << "enabled at the last rising edge";
    EXPECT_EQ(b.chip.miso(b.drive.now_ns), miso_drive::low) << "the echo of 0x00";
}

TEST(chip, InstructionsBeforeEnableAreIgnored)
{
    chip_bench b;
    b.drive.set_reset(false);
    b.drive.wait(25 * MS);
    b.drive.transfer({0xC0, 0x00, 0x05, 0x12});
    EXPECT_FALSE(b.last_carried_out());
    EXPECT_EQ(b.state.eeprom[5], 0xFF);
    EXPECT_EQ(b.chip.miso(b.drive.now_ns), miso_drive::none);
    EXPECT_TRUE(b.logged("C0 00 05 12 Write EEPROM address 0x05 = 0x12: not carried out, not in programming mode"));
}

TEST(chip, ReadsFindTheAddressedByte)
{
    struct {
        const char* what;
        frame4 tx;
        uint8_t data;
    } const cases[] = {
        {"flash low byte", {0x20, 0x00, 0x05, 0x55}, 0x12},
        {"flash high byte", {0x28, 0x00, 0x05, 0x55}, 0x34},
        {"flash last byte", {0x28, 0x01, 0xFF, 0x55}, 0x5A},
        {"flash word wraps at 9 bits", {0x28, 0x03, 0xFF, 0x55}, 0x5A},
        {"flash ignores high address bits", {0x20, 0xFE, 0x05, 0x55}, 0x12},
        {"EEPROM", {0xA0, 0x00, 0x3F, 0x55}, 0x63},
        {"EEPROM wraps at 6 bits", {0xA0, 0x00, 0x40, 0x55}, 0x40},
        {"EEPROM ignores byte 1", {0xA0, 0x12, 0x3F, 0x55}, 0x63},
        {"signature 0", {0x30, 0x00, 0x00, 0x00}, 0x1E},
        {"signature 1", {0x30, 0x00, 0x01, 0x00}, 0x90},
        {"signature 2", {0x30, 0x00, 0x02, 0x00}, 0x01},
        {"signature 3", {0x30, 0x00, 0x03, 0x00}, 0xFF},
        {"signature don't-care bits", {0x30, 0xAB, 0xFD, 0x00}, 0x90},
    };
    chip_bench b;
    b.state.flash[10] = 0x12;
    b.state.flash[11] = 0x34;
    b.state.flash[1023] = 0x5A;
    b.state.eeprom[63] = 0x63;
    b.state.eeprom[0] = 0x40;
    b.drive.enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(b.read(c.tx), c.data);
        EXPECT_TRUE(b.last_carried_out());
    }
    EXPECT_TRUE(b.logged("28 01 FF 55 Read Program Memory word 0x1FF high -> 0x5A"));
}

TEST(chip, WritesChangeOnlyTheAddressedByte)
{
    struct {
        const char* what;
        frame4 tx;
        bool flash;
        unsigned index;
        uint8_t before;
        uint8_t after;
    } const cases[] = {
        {"flash low byte", {0x40, 0x00, 0x05, 0xA5}, true, 10, 0xFF, 0xA5},
        {"flash high byte", {0x48, 0x00, 0x05, 0xA5}, true, 11, 0xFF, 0xA5},
        {"flash word bit 8", {0x48, 0x01, 0x00, 0x11}, true, 513, 0xFF, 0x11},
        {"flash word wraps at 9 bits", {0x40, 0x02, 0x05, 0x3C}, true, 10, 0xFF, 0x3C},
        {"flash bits only fall", {0x40, 0x00, 0x05, 0x3C}, true, 10, 0xF0, 0x30},
        {"EEPROM", {0xC0, 0x00, 0x3F, 0x5A}, false, 63, 0xFF, 0x5A},
        {"EEPROM overwrites", {0xC0, 0x00, 0x05, 0xFF}, false, 5, 0x00, 0xFF},
        {"EEPROM wraps at 6 bits", {0xC0, 0x01, 0x45, 0x12}, false, 5, 0x34, 0x12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        chip_bench b;
        (c.flash ? b.state.flash[c.index] : b.state.eeprom[c.index]) = c.before;
        chip_state expected = b.state;
        (c.flash ? expected.flash[c.index] : expected.eeprom[c.index]) = c.after;
        b.drive.enter();
        b.write(c.tx);
        EXPECT_TRUE(b.last_carried_out());
        EXPECT_EQ(b.state.flash, expected.flash);
        EXPECT_EQ(b.state.eeprom, expected.eeprom);
    }
}

TEST(chip, LockBitsDisableWritesThenReads)
{
    struct {
        uint8_t lock_byte;
        bool writes;
        bool reads;
    } const cases[] = {
        {0xFF, true, true},    // nothing programmed
        {0xFB, true, true},    // LB2 alone has no effect
        {0xFD, false, true},   // LB1: no more writes
        {0xF9, false, false},  // LB1 and LB2: no reads either
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock_byte);
        chip_bench b;
        b.state.flash[0x6E] = 0x42;
        b.state.eeprom[0x21] = 0x24;
        b.drive.enter();
        b.write({0xAC, c.lock_byte, 0x00, 0x00});
        EXPECT_TRUE(b.last_carried_out());

        b.write({0x40, 0x00, 0x10, 0x00});
        EXPECT_EQ(b.last_carried_out(), c.writes);
        EXPECT_EQ(b.state.flash[0x20], c.writes ? 0x00 : 0xFF);
        b.write({0xC0, 0x00, 0x10, 0x00});
        EXPECT_EQ(b.state.eeprom[0x10], c.writes ? 0x00 : 0xFF);

        // A refused read shifts out the echo of byte 2.
        EXPECT_EQ(b.read({0x20, 0x00, 0x37, 0x55}), c.reads ? 0x42 : 0x37);
        EXPECT_EQ(b.last_carried_out(), c.reads);
        EXPECT_EQ(b.read({0xA0, 0x00, 0x21, 0x55}), c.reads ? 0x24 : 0x21);
        EXPECT_EQ(b.read({0x30, 0x00, 0x00, 0x00}), c.reads ? 0x1E : 0x00);
        EXPECT_EQ(b.read({0x30, 0x00, 0x02, 0x00}), c.reads ? 0x01 : 0x02);
    }
}

TEST(chip, LockBitsStayProgrammedUntilChipErase)
{
    chip_bench b;
    b.drive.enter();
    b.write({0xAC, 0xFD, 0x00, 0x00});
    b.write({0xAC, 0xFF, 0x00, 0x00});
    b.drive.enter();
    b.write({0xC0, 0x00, 0x01, 0x00});
    EXPECT_TRUE(b.state.lb1);
    EXPECT_EQ(b.state.eeprom[1], 0xFF);
    EXPECT_TRUE(b.logged("write locked (LB1)"));
}

TEST(chip, ChipEraseClearsAllWhenResetEndsIt)
{
    chip_bench b;
    b.state.flash[7] = 0x00;
    b.state.eeprom[9] = 0x00;
    b.state.lb1 = true;
    b.state.lb2 = true;
    b.drive.enter();
    b.drive.transfer({0xAC, 0x80, 0x00, 0x00});
    EXPECT_TRUE(b.last_carried_out());

    b.drive.wait(10 * MS);
    b.write({0xC0, 0x00, 0x09, 0x12});
    EXPECT_FALSE(b.last_carried_out());
    EXPECT_TRUE(b.logged("needs a RESET pulse"));

    b.drive.enter();
    EXPECT_EQ(b.state.flash, blank_chip_state().flash);
    EXPECT_EQ(b.state.eeprom, blank_chip_state().eeprom);
    EXPECT_FALSE(b.state.lb1);
    EXPECT_FALSE(b.state.lb2);
    b.write({0xC0, 0x00, 0x09, 0x12});
    EXPECT_TRUE(b.last_carried_out());
    EXPECT_EQ(b.state.eeprom[9], 0x12);
    EXPECT_FALSE(b.logged("timing violation"));
}

// Lock bits stay until flash and EEPROM are wholly erased; RESET raised
// before that leaves the part reached, in address order.
TEST(chip, ChipEraseCutShortErasesPartAndKeepsTheLockBits)
{
    const struct {
        uint32_t supply_mv;
        uint64_t reset_after_ns;  // from the erase's last bit
        unsigned flash_erased;
        unsigned eeprom_erased;
        bool unlocked;
    } cases[] = {
        {5000, 8 * MS, 1024, 64, true},
        {5000, 8 * MS - 1, 1023, 63, false},
        {5000, 4 * MS, 512, 32, false},
        {5000, 0, 0, 0, false},
        {3200, 10 * MS, 568, 35, false},
        {3200, 18 * MS, 1024, 64, true},
        {4500, 12 * MS, 1024, 64, true},
        {4500, 11 * MS, 938, 58, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.supply_mv);
        SCOPED_TRACE(c.reset_after_ns);
        chip_bench b({4000000, c.supply_mv});
        b.state.flash.fill(0x00);
        b.state.eeprom.fill(0x00);
        b.state.lb1 = true;
        b.drive.enter();
        b.drive.transfer({0xAC, 0x9F, 0xAA, 0x55});  // don't-care bits set
        EXPECT_TRUE(b.last_carried_out());
        b.drive.now_ns = b.drive.last_rise_ns() + c.reset_after_ns;
        b.drive.set_reset(true);
        for (unsigned i = 0; i < SIM_FLASH_SIZE; ++i)
            ASSERT_EQ(b.state.flash[i], i < c.flash_erased ? 0xFF : 0x00) << i;
        for (unsigned i = 0; i < SIM_EEPROM_SIZE; ++i)
            ASSERT_EQ(b.state.eeprom[i], i < c.eeprom_erased ? 0xFF : 0x00) << i;
        EXPECT_EQ(b.state.lb1, !c.unlocked);
        EXPECT_EQ(b.logged("timing violation: RESET raised, wait after Chip Erase " +
                           std::to_string(c.reset_after_ns) + " ns"),
                  !c.unlocked);
        EXPECT_EQ(b.logged("Chip Erase cut short: " + std::to_string(c.flash_erased) +
                           " of 1024 flash bytes and " + std::to_string(c.eeprom_erased) +
                           " of 64 EEPROM bytes erased, from address 0 on; lock bits kept"),
                  !c.unlocked);
    }
}

TEST(chip, ChipEraseStillRunningAtTheEndOfTheRunGoesToItsEnd)
{
    chip_bench b;
    b.state.flash[3] = 0x00;
    b.state.lb1 = true;
    b.drive.enter();
    b.drive.transfer({0xAC, 0x80, 0x00, 0x00});
    b.drive.wait(1 * MS);
    b.chip.end_of_run(b.drive.now_ns);
    EXPECT_EQ(b.state.flash[3], 0xFF);
    EXPECT_FALSE(b.state.lb1);
    EXPECT_TRUE(b.logged("Chip Erase runs to its end after the run"));
}

// The wait is judged from a write's last rising edge to the first of the
// next instruction: a chip still busy refuses it, and a read of another
// byte than the one being written gets 0xFF.
TEST(chip, WriteCycleFollowsTheSupply)
{
    const struct {
        uint32_t supply_mv;
        uint64_t cycle_ns;
    } cases[] = {
        {6000, 4 * MS}, {5000, 4 * MS}, {4999, 6 * MS}, {4000, 6 * MS}, {3600, 7 * MS},
        {3599, 9 * MS}, {3200, 9 * MS}, {3199, 11500000}, {2700, 11500000},
    };
    const frame4 writes[] = {{0xC0, 0x00, 0x05, 0x12}, {0x40, 0x00, 0x05, 0x12}, {0xAC, 0xFF, 0x00, 0x00}};
    for (const auto& c : cases) {
        for (const frame4& write : writes) {
            for (uint64_t gap : {c.cycle_ns - 1000, c.cycle_ns}) {
                SCOPED_TRACE(c.supply_mv);
                SCOPED_TRACE(write[0]);
                SCOPED_TRACE(gap);
                const bool in_time = gap >= c.cycle_ns;
                chip_bench b({4000000, c.supply_mv});
                b.drive.enter();
                b.drive.transfer(write);
                b.next_rise_after(gap);
                EXPECT_EQ(b.read({0xA0, 0x00, 0x07, 0x55}), in_time ? b.state.eeprom[7] : 0xFF);
                EXPECT_EQ(b.last_carried_out(), in_time);
                EXPECT_EQ(b.logged("-> 0xFF: not carried out, timing violation: chip busy, wait after write " +
                                   std::to_string(gap) + " ns, needs at least " +
                                   std::to_string(c.cycle_ns) + " ns"),
                          !in_time);
                b.next_rise_after(gap);
                b.drive.transfer({0xC0, 0x00, 0x06, 0x34});
                EXPECT_TRUE(b.last_carried_out()) << "a read starts no cycle";
                EXPECT_EQ(b.state.eeprom[6], 0x34);
            }
        }
    }
}

// A phase too short for the rule is still seen when it holds enough edges
// of the chip's clock (one for low, four for high); one that holds too few
// is missed, and Programming Enable with it.
TEST(chip, SckWidthsAreCheckedAgainstTheChipClock)
{
    struct {
        uint32_t clock_hz;
        uint64_t low_ns;
        uint64_t high_ns;
        const char* violation;  // nullptr: none
        bool enabled;
    } const cases[] = {
        {4000000, 251, 1001, nullptr, true},
        {4000000, 250, 2000, "timing violation: SCK low 250 ns, needs at least 251 ns", true},
        {4000000, 1000, 1000, "timing violation: SCK high 1000 ns, needs at least 1001 ns", true},
        {4000000, 1000, 700,
         "timing violation: SCK high 700 ns, needs at least 1001 ns; the chip's clock missed it: a bit lost, "
         "out of step until a RESET pulse",
         false},
        {1000000, 1001, 4001, nullptr, true},
        {1000000, 1001, 4000, "timing violation: SCK high 4000 ns, needs at least 4001 ns", true},
        {1000000, 1001, 3000,
         "timing violation: SCK high 3000 ns, needs at least 4001 ns; the chip's clock missed it", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.low_ns);
        SCOPED_TRACE(c.high_ns);
        chip_bench b({c.clock_hz});
        b.drive.low_ns = c.low_ns;
        b.drive.high_ns = c.high_ns;
        b.drive.enter();
        const auto& taken = b.chip.instructions();
        EXPECT_EQ(!taken.empty() && taken.back().carried_out, c.enabled);
        if (c.violation != nullptr)
            EXPECT_TRUE(b.logged(c.violation));
        else
            EXPECT_FALSE(b.logged("timing violation"));
        EXPECT_EQ(b.logged("missed"), !c.enabled);
    }
}

TEST(chip, EndOfRunReportsTheNarrowestSckPhases)
{
    chip_bench b({12000000, 5000, 12});
    b.drive.enter();
    b.drive.low_ns = 84;
    b.drive.high_ns = 334;
    b.drive.clock_bit(true);
    b.chip.end_of_run(b.drive.now_ns);
    EXPECT_FALSE(b.logged("timing violation"));
    EXPECT_TRUE(b.logged("narrowest SCK low 84 ns, needs at least 84 ns: margin 0 ns"));
    EXPECT_TRUE(b.logged("narrowest SCK high 334 ns, needs at least 334 ns: margin 0 ns"));

    b.drive.high_ns = 333;
    b.drive.clock_bit(true);
    b.drive.clock_bit(true);
    b.chip.end_of_run(b.drive.now_ns);
    EXPECT_TRUE(b.logged("timing violation: SCK high 333 ns, needs at least 334 ns"));
    EXPECT_TRUE(b.logged("narrowest SCK high 333 ns, needs at least 334 ns: margin -1 ns"));
}

// The chip counts a stray bit as the programmer's: from then on it frames
// every instruction a bit early and decodes none of them.
TEST(chip, StrayEdgePutsChipOutOfStepUntilResetPulse)
{
    chip_bench b;
    b.state.eeprom[5] = 0x55;
    b.drive.enter();
    b.drive.clock_bit(false);
    b.drive.transfer({0xA0, 0x00, 0x05, 0x00});
    EXPECT_TRUE(b.logged("50 00 02 80 unknown instruction: not carried out, no such instruction"));
    for (int i = 0; i < 3; ++i) {
        b.write({0xC0, 0x00, 0x05, 0x12});
        EXPECT_FALSE(b.last_carried_out());
    }
    EXPECT_EQ(b.state.eeprom[5], 0x55);
    EXPECT_NE(b.chip.miso(b.drive.now_ns), miso_drive::none);  // still echoing

    b.drive.enter();
    EXPECT_TRUE(b.logged("instruction cut short after 1 bit"));
    b.write({0xC0, 0x00, 0x05, 0x12});
    EXPECT_TRUE(b.last_carried_out());
    EXPECT_EQ(b.state.eeprom[5], 0x12);
}

// An instruction the table does not have does nothing; the chip, which
// cannot tell it from one clocked in out of step, takes the next as usual.
TEST(chip, UnknownInstructionsAreNoInstruction)
{
    const frame4 cases[] = {
        {0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x21, 0x00, 0x00, 0x55},
        {0x44, 0x00, 0x00, 0x00}, {0xAC, 0x00, 0x00, 0x00}, {0xAC, 0x52, 0x00, 0x00},
        {0xAC, 0xE0, 0x00, 0x00}, {0xAC, 0xFE, 0x00, 0x00},
    };
    for (const frame4& tx : cases) {
        SCOPED_TRACE(tx[1]);
        chip_bench b;
        b.drive.enter();
        b.drive.transfer(tx);
        EXPECT_FALSE(b.last_carried_out());
        EXPECT_TRUE(b.logged("unknown instruction: not carried out, no such instruction"));
        EXPECT_EQ(b.state.lb1 || b.state.lb2, false);
        b.write({0xC0, 0x00, 0x00, 0x12});
        EXPECT_TRUE(b.last_carried_out());
        EXPECT_EQ(b.state.eeprom[0], 0x12);
    }
}

TEST(chip, RaisingResetLeavesProgrammingMode)
{
    chip_bench b;
    b.drive.enter();
    for (int i = 0; i < 5; ++i)
        b.drive.clock_bit(true);
    b.drive.set_reset(true);
    EXPECT_TRUE(b.logged("instruction cut short after 5 bits"));
    EXPECT_TRUE(b.logged("leave programming mode"));
    EXPECT_EQ(b.chip.miso(b.drive.now_ns), miso_drive::none);

    b.drive.transfer({0xAC, 0x53, 0x00, 0x00});  // running normally: SCK is ignored
    EXPECT_EQ(b.chip.instructions().size(), 1u);
}

// How every run ends: the control lines, SCK among them, go high, then RESET.
TEST(chip, SckLeftHighBeforeResetRisesIsNoInstructionCutShort)
{
    chip_bench b;
    b.drive.enter();
    b.drive.wait(b.drive.low_ns);
    b.drive.mosi = true;
    b.drive.sck = true;
    b.drive.apply();
    b.drive.wait(200 * MS);
    b.drive.set_reset(true);
    EXPECT_TRUE(b.logged("SCK raised and left high before RESET rose: its 1 bit is dropped"));
    EXPECT_FALSE(b.logged("cut short"));
    EXPECT_TRUE(b.logged("leave programming mode"));
}

TEST(chip, InstructionsAreRecordedAsClockedIn)
{
    chip_bench b;
    b.drive.set_reset(false);
    b.drive.wait(25 * MS);
    b.drive.transfer({0x20, 0x00, 0x01, 0x55});
    const uint64_t first = b.drive.last_rise_ns();
    b.drive.transfer({0xAC, 0x53, 0x12, 0x34});
    const uint64_t second = b.drive.last_rise_ns();

    const auto& taken = b.chip.instructions();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].time_ns, first);
    EXPECT_EQ(taken[0].bytes, (frame4{0x20, 0x00, 0x01, 0x55}));
    EXPECT_FALSE(taken[0].carried_out);
    EXPECT_EQ(taken[1].time_ns, second);
    EXPECT_EQ(taken[1].bytes, (frame4{0xAC, 0x53, 0x12, 0x34}));
    EXPECT_TRUE(taken[1].carried_out);
    EXPECT_EQ(b.log.lines().size(), 3u);
    EXPECT_TRUE(b.logged("AC 53 12 34 Programming Enable"));
}

}  // namespace

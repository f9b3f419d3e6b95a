// The AT90S1200 model's strict side: the bits the instruction table fixes,
// MOSI's setup and hold, SCK's level when RESET falls and the width of the
// RESET pulse, each with a run that breaks the rule and one that keeps it.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "pc/sim/chip_bench.hpp"

namespace {

// Carried out either way, as a chip of an older revision takes them; the
// log tells which bits are not as the table fixes them.
TEST(chip_rules, FixedBitsAreLoggedAndTheInstructionCarriedOut)
{
    const struct {
        frame4 tx;
        const char* line;
    } cases[] = {
        {{0xAC, 0xFD, 0x00, 0x00}, "AC FD 00 00 Write Lock Bits LB1"},
        {{0xAC, 0xF9, 0x00, 0x00}, "AC F9 00 00 Write Lock Bits LB1 LB2"},
        {{0x20, 0x02, 0x05, 0x55}, "20 02 05 55 Read Program Memory word 0x005 low (second byte bit 1 should be 0) -> 0x12"},
        {{0x48, 0x80, 0x05, 0x34}, "48 80 05 34 Write Program Memory word 0x005 high = 0x34 (second byte bit 7 should be 0)"},
        {{0xA0, 0x12, 0x45, 0x55},
         "A0 12 45 55 Read EEPROM address 0x05 (second byte bits 4, 1 should be 0; third byte bit 6 should be 0) -> 0x56"},
        {{0xC0, 0x00, 0xC7, 0x78}, "C0 00 C7 78 Write EEPROM address 0x07 = 0x78 (third byte bits 7, 6 should be 0)"},
        {{0x30, 0xFF, 0xFD, 0xFF}, "30 FF FD FF Read Signature Byte 1 -> 0x90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        chip_bench b;
        b.state.flash[10] = 0x12;
        b.state.eeprom[5] = 0x56;
        b.drive.enter();
        b.write(c.tx);
        EXPECT_TRUE(b.last_carried_out());
        EXPECT_TRUE(b.logged(c.line)) << b.log.lines().back();
        EXPECT_EQ(b.log.lines().back().find("should be") == std::string::npos,
                  std::string(c.line).find("should be") == std::string::npos);
    }
    chip_bench b;
    b.drive.enter();
    b.write({0xC0, 0x00, 0xC7, 0x78});
    b.write({0x48, 0x80, 0x05, 0x34});
    EXPECT_EQ(b.state.eeprom[7], 0x78) << "the address bits above the EEPROM's are not wired";
    EXPECT_EQ(b.state.flash[11], 0x34) << "nor those above the flash's";
}

// Write Lock Bits is 1111 1211 in its second byte: every other bit must be
// as the table has it, or the chip takes no instruction at all.
TEST(chip_rules, WriteLockBitsTakesOnlyItsOwnSecondByte)
{
    const struct {
        uint8_t second;
        bool taken;
        bool lb1;
        bool lb2;
    } cases[] = {
        {0xFF, true, false, false}, {0xFD, true, true, false}, {0xFB, true, false, true},
        {0xF9, true, true, true},   {0xE1, false, false, false}, {0xF8, false, false, false},
        {0xF1, false, false, false}, {0x79, false, false, false}, {0xE9, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        chip_bench b;
        b.drive.enter();
        b.write({0xAC, c.second, 0x00, 0x00});
        EXPECT_EQ(b.last_carried_out(), c.taken);
        EXPECT_EQ(b.logged("unknown instruction: not carried out, no such instruction"), !c.taken);
        b.drive.set_reset(true);
        EXPECT_EQ(b.state.lb1, c.lb1);
        EXPECT_EQ(b.state.lb2, c.lb2);
    }
}

// Programming Enable with one bit's MOSI timing set apart: the second bit, a
// 0 after a 1, goes on MOSI `setup_ns` before SCK rises and off `hold_ns`
// after; the other bits change MOSI as SCK falls.
void enable_with_bit_timing(chip_bench& b, uint64_t setup_ns, uint64_t hold_ns)
{
    chip_driver& d = b.drive;
    d.set_reset(true);
    d.wait(MS);
    d.set_reset(false);
    d.wait(25 * MS);
    for (unsigned i = 0; i < 32; ++i) {
        const bool level = ((0xAC530000u >> (31 - i)) & 1) != 0;
        if (i != 1) {
            d.clock_bit(level);
            continue;
        }
        d.wait(d.low_ns - setup_ns);
        d.mosi = level;
        d.apply();
        d.wait(setup_ns);
        d.sck = true;
        d.apply();
        d.wait(hold_ns);
        d.mosi = !level;
        d.apply();
        d.wait(d.high_ns - hold_ns);
        d.sck = false;
        d.apply();
    }
}

TEST(chip_rules, MosiSetupAndHoldInChipClocks)
{
    const struct {
        uint32_t clock_hz;
        uint64_t setup_ns;
        uint64_t hold_ns;
        const char* violation;  // nullptr: none
    } cases[] = {
        {4000000, 0, 1000, "MOSI setup 0 ns, needs at least 250 ns"},  // MOSI changed with the SCK rise
        {4000000, 249, 1000, "MOSI setup 249 ns, needs at least 250 ns"},
        {4000000, 250, 500, nullptr},
        {4000000, 500, 499, "MOSI hold 499 ns, needs at least 500 ns"},
        {4000000, 500, 0, "MOSI hold 0 ns, needs at least 500 ns"},
        {12000000, 84, 167, nullptr},
        {12000000, 83, 167, "MOSI setup 83 ns, needs at least 84 ns"},
        {12000000, 84, 166, "MOSI hold 166 ns, needs at least 167 ns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup_ns);
        SCOPED_TRACE(c.hold_ns);
        chip_bench b({c.clock_hz, 5000, 12});
        enable_with_bit_timing(b, c.setup_ns, c.hold_ns);
        const bool violated = c.violation != nullptr;
        EXPECT_EQ(b.last_carried_out(), !violated);
        if (violated) {
            EXPECT_TRUE(b.logged(std::string("AC 53 00 00 Programming Enable: not carried out, timing violation: ") +
                                 c.violation));
        } else {
            EXPECT_FALSE(b.logged("timing violation"));
        }
    }
}

TEST(chip_rules, MosiHoldAfterTheLastBitIsJudgedOnItsOwn)
{
    chip_bench b;
    b.drive.enter();
    b.drive.transfer({0xC0, 0x00, 0x05, 0x12});
    b.drive.now_ns = b.drive.last_rise_ns() + 100;
    b.drive.mosi = true;
    b.drive.apply();
    EXPECT_TRUE(b.last_carried_out()) << "the instruction was done at its last rise";
    EXPECT_TRUE(b.logged("timing violation: MOSI hold 100 ns, needs at least 500 ns after the last bit"));
}

// SCK must be low, and low long enough for the chip to see it, when RESET
// falls; else the chip is out of step until a RESET pulse with SCK low.
TEST(chip_rules, SckLowWhenResetFalls)
{
    const struct {
        bool sck_high;
        uint64_t sck_low_ns;  // before RESET falls
        const char* violation;
    } cases[] = {
        {true, 0, "SCK low before RESET fall 0 ns, needs at least 250 ns"},
        {false, 0, "SCK low before RESET fall 0 ns, needs at least 250 ns"},
        {false, 249, "SCK low before RESET fall 249 ns, needs at least 250 ns"},
        {false, 250, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sck_low_ns);
        chip_bench b;
        chip_driver& d = b.drive;
        d.sck = true;
        d.apply();
        d.wait(MS);
        if (!c.sck_high) {
            d.sck = false;
            d.apply();
            d.wait(c.sck_low_ns);
        }
        d.set_reset(false);
        d.sck = false;
        d.apply();
        d.wait(25 * MS);
        d.transfer({0xAC, 0x53, 0x00, 0x00});
        const bool violated = c.violation != nullptr;
        EXPECT_EQ(b.last_carried_out(), !violated);
        if (violated) {
            EXPECT_TRUE(b.logged(std::string("timing violation: ") + c.violation +
                                 "; the interface did not start afresh: a bit counted more, out of step until "
                                 "a RESET pulse"));
        }
        d.enter();
        EXPECT_TRUE(b.last_carried_out()) << "a RESET pulse with SCK low puts it back in step";
    }
}

TEST(chip_rules, ResetPulseLastsTwoChipClocks)
{
    const struct {
        uint32_t clock_hz;
        uint64_t pulse_ns;
        bool accepted;
    } cases[] = {{4000000, 499, false}, {4000000, 500, true}, {1000000, 1999, false}, {1000000, 2000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pulse_ns);
        chip_bench b({c.clock_hz});
        b.drive.low_ns = 2000;
        b.drive.high_ns = 5000;
        b.drive.enter();
        b.drive.set_reset(true);
        b.drive.wait(c.pulse_ns);
        b.drive.set_reset(false);
        b.drive.wait(25 * MS);
        b.drive.transfer({0xAC, 0x53, 0x00, 0x00});
        EXPECT_EQ(b.last_carried_out(), c.accepted);
        EXPECT_EQ(b.logged("timing violation: RESET pulse " + std::to_string(c.pulse_ns) + " ns, needs at least " +
                           std::to_string(2000000000u / c.clock_hz) + " ns; the interface did not start afresh"),
                  !c.accepted);
    }
}

TEST(chip_rules, EveryRuleMetEndsTheLogWithItsMargin)
{
    chip_bench b;
    b.drive.enter();
    b.write({0xC0, 0x00, 0x05, 0x12});
    b.write({0xAC, 0x80, 0x00, 0x00});
    b.drive.wait(6 * MS);
    b.drive.set_reset(true);
    b.chip.end_of_run(b.drive.now_ns);
    const std::vector<std::string>& lines = b.log.lines();
    const char* const expected[] = {
        "narrowest SCK low 1000 ns, needs at least 251 ns: margin 749 ns",
        "narrowest SCK high 2000 ns, needs at least 1001 ns: margin 999 ns",
        "narrowest MOSI setup 1000 ns, needs at least 250 ns: margin 750 ns",
        "narrowest MOSI hold 2000 ns, needs at least 500 ns: margin 1500 ns",
        "narrowest RESET low before Programming Enable 25001000 ns, needs at least 20000000 ns: margin 5001000 ns",
        "narrowest wait after write 4003000 ns, needs at least 4000000 ns: margin 3000 ns",
        "narrowest wait after Chip Erase 10002000 ns, needs at least 8000000 ns: margin 2002000 ns",
    };
    ASSERT_GE(lines.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_NE(lines[lines.size() - std::size(expected) + i].find(expected[i]), std::string::npos)
            << lines[lines.size() - std::size(expected) + i];
}

}  // namespace

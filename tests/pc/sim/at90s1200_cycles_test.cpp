// The chip's write and erase cycles: polls of the byte being written, the
// speed grades' clock and supply ranges, and cycles that RESET or the loss
// of the supply cuts short, each with the log line and the chip's bytes.
#include <gtest/gtest.h>

#include <string>

#include "pc/sim/chip_bench.hpp"

namespace {

constexpr uint64_t US = 1000;

// A read whose first rising edge comes `gap_ns` after a write's last: of
// the byte being written it is a poll, answered without a violation; of
// any other byte the chip is busy. The answer is taken at its 24th rise,
// 69 us after its first.
TEST(chip_cycles, PollsOfTheByteBeingWrittenAreAnswered)
{
    const struct {
        const char* what;
        uint32_t supply_mv;
        frame4 write;
        frame4 read;
        uint64_t gap_ns;
        uint8_t answer;
        const char* line;  // what the log adds to the read's line
    } cases[] = {
        {"flash, writing", 5000, {0x40, 0x00, 0x05, 0x3C}, {0x20, 0x00, 0x05, 0x00}, 1 * MS, 0xFF,
         "-> 0xFF (polled: the byte is being written)\n"},
        {"flash, written by the 24th rise", 5000, {0x40, 0x00, 0x05, 0x3C}, {0x20, 0x00, 0x05, 0x00},
         4 * MS - 30 * US, 0x3C, "-> 0x3C\n"},
        {"flash, another byte", 5000, {0x40, 0x00, 0x05, 0x3C}, {0x28, 0x00, 0x05, 0x00}, 1 * MS, 0xFF,
         "-> 0xFF: not carried out, timing violation: chip busy, wait after write 1000000 ns"},
        {"EEPROM, erasing: P1", 5000, {0xC0, 0x00, 0x05, 0x12}, {0xA0, 0x00, 0x05, 0x00}, 1 * MS, 0xED,
         "-> 0xED (polled: P1, the byte is being erased)\n"},
        {"EEPROM, writing: P2", 5000, {0xC0, 0x00, 0x05, 0x12}, {0xA0, 0x00, 0x05, 0x00}, 3 * MS, 0x92,
         "-> 0x92 (polled: P2, the byte is being written)\n"},
        {"EEPROM, written", 5000, {0xC0, 0x00, 0x05, 0x12}, {0xA0, 0x00, 0x05, 0x00}, 4 * MS - 30 * US, 0x12,
         "-> 0x12\n"},
        {"EEPROM at 3.2 V, its first half", 3200, {0xC0, 0x00, 0x05, 0xFF}, {0xA0, 0x00, 0x45, 0x00}, 4 * MS,
         0x00, "-> 0x00 (polled: P1, the byte is being erased)\n"},
        {"EEPROM at 3.2 V, its second half", 3200, {0xC0, 0x00, 0x05, 0xFF}, {0xA0, 0x00, 0x05, 0x00}, 5 * MS,
         0x7F, "-> 0x7F (polled: P2, the byte is being written)\n"},
        {"EEPROM, another byte", 5000, {0xC0, 0x00, 0x05, 0x12}, {0xA0, 0x00, 0x06, 0x00}, 1 * MS, 0xFF,
         "-> 0xFF: not carried out, timing violation: chip busy"},
        {"EEPROM after a flash write", 5000, {0x40, 0x00, 0x05, 0x12}, {0xA0, 0x00, 0x05, 0x00}, 1 * MS, 0xFF,
         "-> 0xFF: not carried out, timing violation: chip busy"},
        {"lock bits", 5000, {0xAC, 0xFF, 0x00, 0x00}, {0xA0, 0x00, 0x00, 0x00}, 1 * MS, 0xFF,
         "-> 0xFF: not carried out, timing violation: chip busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        chip_bench b({4000000, c.supply_mv});
        b.drive.enter();
        b.drive.transfer(c.write);
        b.next_rise_after(c.gap_ns);
        EXPECT_EQ(b.read(c.read), c.answer);
        const std::string& line = b.log.lines().back();
        EXPECT_NE((line + "\n").find(c.line), std::string::npos) << line;
        EXPECT_EQ(b.last_carried_out(), line.find("not carried out") == std::string::npos);
        EXPECT_EQ(b.logged("EEPROM polled: this model answers the byte's complement as P1"),
                  std::string(c.line).find("P1") != std::string::npos ||
                      std::string(c.line).find("P2") != std::string::npos);
    }
}

// Outside its grade's clock or supply a chip still answers, but writes
// nothing; below 3.2 V its cycles are the 3.2 V ones carried on.
TEST(chip_cycles, SpeedGradesLimitClockAndSupply)
{
    const struct {
        chip_conditions conditions;
        const char* line;  // nullptr: none
        bool writes;
    } cases[] = {
        {{4000000, 5000, 4}, nullptr, true},
        {{4000000, 2700, 4},
         "supply 2.7 V is below the lowest the datasheet tabulates cycles for, 3.2 V: a write takes 11.5 ms and "
         "Chip Erase 23 ms, its 3.2 V figures carried on along their trend from 3.6 V",
         true},
        {{8000000, 5000, 4},
         "outside the operating range: AT90S1200-4 runs at most at 4000000 Hz, its clock is 8000000 Hz; its "
         "writes and Chip Erase fail",
         false},
        {{12000000, 4000, 12}, nullptr, true},
        {{4000000, 3300, 12},
         "outside the operating range: AT90S1200-12 runs from 4.0 V to 6.0 V, its supply is 3.3 V; its writes "
         "and Chip Erase fail",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conditions.clock_hz);
        SCOPED_TRACE(c.conditions.supply_mv);
        chip_bench b(c.conditions);
        b.state.flash[0] = 0x00;
        b.drive.enter();
        EXPECT_EQ(b.read({0x30, 0x00, 0x00, 0x00}), 0x1E) << "reads work either way";
        b.drive.transfer({0xC0, 0x00, 0x05, 0x12});
        EXPECT_EQ(b.last_carried_out(), c.writes);
        b.drive.wait(12 * MS);
        EXPECT_EQ(b.state.eeprom[5], c.writes ? 0x12 : 0xFF);
        EXPECT_EQ(b.read({0xA0, 0x00, 0x05, 0x00}), c.writes ? 0x12 : 0xFF);
        b.drive.transfer({0xAC, 0x80, 0x00, 0x00});
        b.drive.wait(25 * MS);
        b.drive.set_reset(true);
        EXPECT_EQ(b.state.flash[0], c.writes ? 0xFF : 0x00);
        if (c.line != nullptr)
            EXPECT_NE(b.log.lines().front().find(std::string("0.000000 ms  ") + c.line), std::string::npos);
        else
            EXPECT_FALSE(b.logged("supply") || b.logged("operating range"));
        EXPECT_EQ(b.logged("not carried out, outside the operating range"), !c.writes);
    }
}

// RESET raised within a write's cycle cuts it short: a flash byte keeps
// what it had, an EEPROM byte is left erased, lock bits stay unprogrammed;
// they take effect only at the end of their cycle.
TEST(chip_cycles, ResetWithinAWriteCycleCutsItShort)
{
    const struct {
        frame4 write;
        uint64_t reset_after_ns;
        uint8_t flash_0a;
        uint8_t eeprom_05;
        bool lb1;
        const char* line;  // nullptr: none
    } cases[] = {
        {{0x40, 0x00, 0x05, 0x3C}, 1 * MS, 0xF0, 0x55, false,
         "timing violation: RESET raised, wait after write 1000000 ns, needs at least 4000000 ns; the write cut "
         "short: flash byte 0x00A keeps 0xF0"},
        {{0x40, 0x00, 0x05, 0x3C}, 4 * MS, 0x30, 0x55, false, nullptr},
        {{0xC0, 0x00, 0x05, 0x12}, 3 * MS, 0xF0, 0xFF, false,
         "timing violation: RESET raised, wait after write 3000000 ns, needs at least 4000000 ns; the write cut "
         "short: EEPROM byte 0x05 left erased, 0xFF"},
        {{0xC0, 0x00, 0x05, 0x12}, 4 * MS, 0xF0, 0x12, false, nullptr},
        {{0xAC, 0xFD, 0x00, 0x00}, 4 * MS - 1, 0xF0, 0x55, false,
         "timing violation: RESET raised, wait after write 3999999 ns, needs at least 4000000 ns; the write cut "
         "short: lock bits not programmed"},
        {{0xAC, 0xFD, 0x00, 0x00}, 4 * MS, 0xF0, 0x55, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write[0]);
        SCOPED_TRACE(c.reset_after_ns);
        chip_bench b;
        b.state.flash[0x0A] = 0xF0;
        b.state.eeprom[0x05] = 0x55;
        b.drive.enter();
        b.drive.transfer(c.write);
        EXPECT_FALSE(b.state.lb1) << "not before the end of the cycle";
        b.drive.now_ns = b.drive.last_rise_ns() + c.reset_after_ns;
        b.drive.set_reset(true);
        EXPECT_EQ(b.state.flash[0x0A], c.flash_0a);
        EXPECT_EQ(b.state.eeprom[0x05], c.eeprom_05);
        EXPECT_EQ(b.state.lb1, c.lb1);
        if (c.line != nullptr)
            EXPECT_TRUE(b.logged(c.line));
        else
            EXPECT_FALSE(b.logged("timing violation"));
    }
}

// A chip that loses its supply stops where it is: a Chip Erase part-way,
// lock bits kept, nothing finished at the end of the run.
TEST(chip_cycles, PowerLostStopsWhatRuns)
{
    chip_bench b;
    b.state.flash.fill(0x00);
    b.state.eeprom[0x05] = 0x55;
    b.state.lb1 = true;
    b.drive.enter();
    b.drive.transfer({0xAC, 0x80, 0x00, 0x00});
    b.chip.power_off(b.drive.last_rise_ns() + 4 * MS);
    b.chip.end_of_run(b.drive.last_rise_ns() + 100 * MS);
    EXPECT_TRUE(b.logged("timing violation: the chip lost its supply, wait after Chip Erase 4000000 ns, needs at "
                         "least 8000000 ns; Chip Erase cut short: 512 of 1024 flash bytes and 32 of 64 EEPROM bytes "
                         "erased, from address 0 on; lock bits kept"));
    EXPECT_FALSE(b.logged("runs to its end"));
    EXPECT_EQ(b.state.flash[511], 0xFF);
    EXPECT_EQ(b.state.flash[512], 0x00);
    EXPECT_TRUE(b.state.lb1);
    EXPECT_EQ(b.chip.miso(b.drive.now_ns), miso_drive::none);

    chip_bench w;
    w.state.eeprom[0x05] = 0x55;
    w.drive.enter();
    w.drive.transfer({0xC0, 0x00, 0x05, 0x12});
    w.chip.power_off(w.drive.last_rise_ns() + 1 * MS);
    w.chip.end_of_run(w.drive.last_rise_ns() + 100 * MS);
    EXPECT_EQ(w.state.eeprom[0x05], 0xFF);
    EXPECT_TRUE(w.logged("timing violation: the chip lost its supply, wait after write 1000000 ns"));
}

}  // namespace

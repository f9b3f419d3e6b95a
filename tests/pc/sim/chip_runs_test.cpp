// The chip's timing rules seen through whole runs of the built simulator:
// what the programmer reports, what the chip's log says and what the chip
// holds afterwards, with the chip's clock and supply set on the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/sim/chip_file.hpp"
#include "support/files.hpp"
#include "support/run_sim.hpp"
#include "support/temp_dir.hpp"

namespace {

struct chip_runs_test : ::testing::Test {
    temp_dir dir;
    std::string chip = dir.file("chip");

    void save(const chip_state& state)
    {
        std::string error;
        ASSERT_EQ(chip_file_save(chip, state, error), 0) << error;
    }

    chip_state load()
    {
        chip_state state;
        std::string error;
        EXPECT_EQ(chip_file_load(chip, state, error), 0) << error;
        return state;
    }

    sim_run run(const std::vector<std::string>& options, const std::vector<std::string>& words)
    {
        std::vector<std::string> args = {"--chip", chip, "--log"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), words.begin(), words.end());
        return run_sim(args, {}, dir.path);
    }
};

bool says(const sim_run& r, const std::string& text) { return r.err.find(text) != std::string::npos; }

TEST_F(chip_runs_test, ASlowChipClockPutsTheChipOutOfStep)
{
    const sim_run slow = run({"--chip-clock", "32768"}, {"sign"});
    EXPECT_EQ(slow.out, "\n\tChip  : FF FF FF, rc=00, Ok.\n");
    EXPECT_TRUE(says(slow, "timing violation: SCK high 6000 ns, needs at least 122071 ns; the chip's clock "
                           "missed it: a bit lost, out of step until a RESET pulse"))
        << slow.err;

    const sim_run fast = run({"--chip-clock", "12000000", "--chip-grade", "12"}, {"sign"});
    EXPECT_EQ(fast.out, "\n\tChip  : 1E 90 01, rc=00, Ok.\n");
    EXPECT_FALSE(says(fast, "timing violation")) << fast.err;
}

// The bit loop's fixed port accesses at 1 us each: SCK high for 6 of them;
// low for 7 between the bits, and for 2 before the end of the run raises
// every control line.
TEST_F(chip_runs_test, TheLogEndsWithTheNarrowestSckPhases)
{
    const sim_run r = run({}, {"sign"});
    EXPECT_TRUE(says(r, "narrowest SCK low 2000 ns, needs at least 251 ns: margin 1749 ns\n")) << r.err;
    EXPECT_TRUE(says(r, "narrowest SCK high 6000 ns, needs at least 1001 ns: margin 4999 ns\n")) << r.err;
    EXPECT_LT(r.err.find("narrowest"), r.err.find("end of run"));
}

const std::string VERIFIED = "\n\tLoad data from file \"data.bin\" ... Ok.\n\tData verify: adr0=0, num=8 ... ";

// A chip below 5 V needs longer waits; the programmer gives them when told
// the chip's supply, and only then does what it wrote verify.
TEST_F(chip_runs_test, WritesAtTheChipsSupplyNeedTheProgrammersSupply)
{
    const std::vector<uint8_t> data = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
    ASSERT_TRUE(write_bytes(dir.file("data.bin"), data));
    const struct {
        std::vector<std::string> options;
        bool verified;
    } cases[] = {
        {{"--chip-supply", "3.2"}, false},
        {{"--slow-chip"}, false},
        {{"--chip-supply", "3.2", "--supply", "3.2"}, true},
        {{"--slow-chip", "--supply=3.2"}, true},
        {{"--chip-supply", "3.6", "--supply", "3.6"}, true},
        {{"--chip-supply", "3.6", "--supply", "4.0"}, false},
        {{"--chip-supply", "4.5", "--supply", "4.0"}, true},
        {{"--supply", "3.2"}, true},
        {{"--chip-supply", "2.7", "--supply", "2.7"}, true},
        {{"--chip-supply", "2.7", "--supply", "3.2"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        save(blank_chip_state());
        std::vector<std::string> words = c.options;
        words.insert(words.end(), {"wf", "data.bin"});
        const sim_run write = run({}, words);
        EXPECT_EQ(write.out, "\n\tLoad data from file \"data.bin\" ... Ok.\n\tData write: adr0=0, num=8 ... Ok.\n");
        EXPECT_EQ(says(write, "timing violation: chip busy, wait after write"), !c.verified) << write.err;
        const sim_run verify = run(c.options, {"vf", "data.bin"});
        EXPECT_EQ(verify.out, VERIFIED + (c.verified ? "Ok.\n" : "Error.\n"));
        EXPECT_FALSE(says(verify, "timing violation")) << verify.err;
    }
}

// Chip Erase cut short by the programmer's RESET keeps the lock bits: a
// read-locked chip stays locked and its signature unreadable.
TEST_F(chip_runs_test, EraseAtTheChipsSupplyNeedsTheProgrammersSupply)
{
    const struct {
        std::vector<std::string> options;
        const char* signature;
    } cases[] = {
        {{"--chip-supply", "3.2"}, "00 01 02"},
        {{"--chip-supply", "3.2", "--supply", "3.2"}, "1E 90 01"},
        {{"--chip-supply", "4.0"}, "00 01 02"},
        {{"--chip-supply", "4.0", "--supply", "4.0"}, "1E 90 01"},
        {{}, "1E 90 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        chip_state locked = blank_chip_state();
        locked.flash.fill(0x00);
        locked.lb1 = true;
        locked.lb2 = true;
        save(locked);
        std::vector<std::string> words = c.options;
        words.push_back("erase");
        const sim_run erase = run({}, words);
        EXPECT_EQ(erase.out, "\n\tErase chip ... Ok.\n");
        const bool cut = std::string(c.signature) != "1E 90 01";
        EXPECT_EQ(says(erase, "Chip Erase cut short"), cut) << erase.err;
        EXPECT_EQ(load().lb1, cut);
        EXPECT_EQ(load().flash[0], 0xFF) << "the first bytes are erased either way";
        EXPECT_EQ(load().flash[1023], cut ? 0x00 : 0xFF);
        const sim_run sign = run(c.options, {"sign"});
        EXPECT_EQ(sign.out, std::string("\n\tChip  : ") + c.signature + ", rc=00, Ok.\n");
    }
}

// A chip run faster than its grade allows answers, but takes no write: the
// programmer's write says Ok. and only the verify finds out.
TEST_F(chip_runs_test, AClockAboveTheGradeWritesNothing)
{
    const std::vector<uint8_t> data = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
    ASSERT_TRUE(write_bytes(dir.file("data.bin"), data));
    const struct {
        std::vector<std::string> options;
        bool verified;
    } cases[] = {
        {{"--chip-clock", "8000000"}, false},
        {{"--chip-clock", "8000000", "--chip-grade", "12"}, true},
        {{"--chip-grade", "12", "--chip-supply", "3.6", "--supply", "3.6"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        save(blank_chip_state());
        const sim_run write = run(c.options, {"wf", "data.bin"});
        EXPECT_EQ(write.out, "\n\tLoad data from file \"data.bin\" ... Ok.\n\tData write: adr0=0, num=8 ... Ok.\n");
        EXPECT_EQ(says(write, "outside the operating range"), !c.verified) << write.err;
        EXPECT_EQ(load().flash[0], c.verified ? 0x10 : 0xFF);
        const sim_run verify = run(c.options, {"vf", "data.bin"});
        EXPECT_EQ(verify.out, VERIFIED + (c.verified ? "Ok.\n" : "Error.\n"));
    }
}

// A chip pulled from its socket while Chip Erase runs loses its supply: the
// erase stops where it is and keeps the lock bits, also at the end of the run.
TEST_F(chip_runs_test, APulledChipStopsItsErase)
{
    chip_state locked = blank_chip_state();
    locked.flash.fill(0x00);
    locked.lb1 = true;
    save(locked);
    const sim_run erase = run({"--pull-chip-after", "64"}, {"erase"});
    EXPECT_EQ(erase.out, "\n\tErase chip ... Ok.\n");
    EXPECT_TRUE(says(erase, "AC 80 00 00 Chip Erase\n")) << erase.err;
    EXPECT_TRUE(says(erase, "timing violation: the chip lost its supply, wait after Chip Erase")) << erase.err;
    EXPECT_FALSE(says(erase, "runs to its end")) << erase.err;
    EXPECT_TRUE(load().lb1);
    EXPECT_EQ(load().flash[1023], 0x00);
}

TEST_F(chip_runs_test, LockBytesKeepTheBitsTheTableFixes)
{
    const struct {
        const char* word;
        const char* line;
    } cases[] = {{"lw", "AC FD 00 00 Write Lock Bits LB1\n"}, {"lr", "AC F9 00 00 Write Lock Bits LB1 LB2\n"}};
    for (const auto& c : cases) {
        save(blank_chip_state());
        const sim_run r = run({}, {c.word});
        EXPECT_TRUE(says(r, c.line)) << r.err;
        EXPECT_FALSE(says(r, "should be")) << r.err;
        EXPECT_FALSE(says(r, "timing violation")) << r.err;
    }
}

// ef's bound is the flash size: addresses past 63 reach the chip, which
// wraps them, and the log says which address bits were not 0.
// The chip wraps an address past its EEPROM to the start: ef stops at the
// end, as ee does, so that no byte the user did not name is erased.
TEST_F(chip_runs_test, EfStopsAtTheEndOfTheEeprom)
{
    chip_state state = blank_chip_state();
    state.eeprom.fill(0x00);
    save(state);
    const sim_run r = run({}, {"ef", "62", "4"});
    EXPECT_EQ(r.out, "\n\tErase EEPROM: adr0=62, num=2 ... Ok.\n");
    EXPECT_TRUE(says(r, "C0 00 3F FF Write EEPROM address 0x3F = 0xFF\n")) << r.err;
    EXPECT_FALSE(says(r, "should be 0")) << r.err;
    const chip_state after = load();
    EXPECT_EQ(after.eeprom[61], 0x00);
    EXPECT_EQ(after.eeprom[62], 0xFF);
    EXPECT_EQ(after.eeprom[63], 0xFF);
    EXPECT_EQ(after.eeprom[0], 0x00);
    EXPECT_EQ(after.eeprom[1], 0x00);
    const sim_run past = run({}, {"ef", "100", "1"});
    EXPECT_EQ(past.out, "\n\tError: <adr0> not fit to range\n");
    EXPECT_EQ(load().eeprom, after.eeprom);
}

}  // namespace

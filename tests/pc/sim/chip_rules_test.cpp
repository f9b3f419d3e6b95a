// The chip's timing rules seen through whole runs of the built simulator:
// what the programmer reports, what the chip's log says and what the chip
// holds afterwards, with the chip's clock and supply set on the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/sim/chip_file.hpp"
#include "support/run_sim.hpp"
#include "support/temp_dir.hpp"

namespace {

struct ChipRules : ::testing::Test {
    temp_dir dir;
    std::string chip = dir.file("chip");

    sim_run run(const std::vector<std::string>& options, const std::vector<std::string>& words)
    {
        std::vector<std::string> args = {"--chip", chip, "--log"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), words.begin(), words.end());
        return run_sim(args, {}, dir.path);
    }
};

bool says(const sim_run& r, const std::string& text) { return r.err.find(text) != std::string::npos; }

TEST_F(ChipRules, ASlowChipClockPutsTheChipOutOfStep)
{
    const sim_run slow = run({"--chip-clock", "32768"}, {"sign"});
    EXPECT_EQ(slow.out, "\n\tChip  : FF FF FF, rc=00, Ok.\n");
    EXPECT_TRUE(says(slow, "timing violation: SCK high 6000 ns, needs at least 122071 ns; out of step"))
        << slow.err;

    const sim_run fast = run({"--chip-clock", "12000000"}, {"sign"});
    EXPECT_EQ(fast.out, "\n\tChip  : 1E 90 01, rc=00, Ok.\n");
    EXPECT_FALSE(says(fast, "timing violation")) << fast.err;
}

// The bit loop's fixed port accesses at 1 us each: SCK high for 6 of them;
// low for 7 between the bits, and for 2 before the end of the run raises
// every control line.
TEST_F(ChipRules, TheLogEndsWithTheNarrowestSckPhases)
{
    const sim_run r = run({}, {"sign"});
    EXPECT_TRUE(says(r, "narrowest SCK low 2000 ns, needs at least 251 ns: margin 1749 ns\n")) << r.err;
    EXPECT_TRUE(says(r, "narrowest SCK high 6000 ns, needs at least 1001 ns: margin 4999 ns\n")) << r.err;
    EXPECT_LT(r.err.find("narrowest"), r.err.find("end of run"));
}

}  // namespace

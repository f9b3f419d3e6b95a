// The simulator's faults on the wires, struck at each point that matters of
// each command: what the programmer reports, its exit status, and what the
// chip (its state file) holds afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/sim/chip_file.hpp"
#include "support/files.hpp"
#include "support/run_sim.hpp"
#include "support/temp_dir.hpp"

namespace {

using bytes = std::vector<uint8_t>;

// Rising SCK edges: Programming Enable takes the first 32, and instruction k
// after it (from 1) the 32 edges from 32 * k + 1 on.
constexpr unsigned ENABLE_EDGES = 32;
unsigned within_instruction(unsigned k, unsigned bit) { return ENABLE_EDGES + 32 * (k - 1) + bit; }

const bytes DATA = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};

std::string short_after(unsigned edges) { return "--short-sck-after=" + std::to_string(edges); }
std::string pull_after(unsigned edges) { return "--pull-chip-after=" + std::to_string(edges); }

const std::string INIT_ERROR = "\n\tInit error\n";
std::string write_line(const char* result)
{
    return std::string("\n\tLoad data from file \"data.bin\" ... Ok.\n\tData write: adr0=0, num=8 ... ") +
           result + "\n";
}
std::string verify_line(const char* result)
{
    return std::string("\n\tLoad data from file \"data.bin\" ... Ok.\n\tData verify: adr0=0, num=8 ... ") +
           result + "\n";
}
const std::string READ_FAILED = "\n\tData read: adr0=0, num=8 ... Error.\n";
const std::string READ_SAVED = "\n\tData read: adr0=0, num=8 ... Ok.\n\tSave data to file \"out.bin\" ... Ok.\n";

bytes flash_start(const chip_state& s, size_t n) { return bytes(s.flash.begin(), s.flash.begin() + n); }

// DATA's first `n` bytes, then erased flash.
bytes written(size_t n)
{
    bytes result(DATA.begin(), DATA.begin() + static_cast<std::ptrdiff_t>(n));
    result.resize(DATA.size(), 0xFF);
    return result;
}

struct fault_case {
    const char* name;
    bool programmed;  // the chip starts holding DATA with LB1 programmed, else blank
    std::vector<std::string> options;
    std::vector<std::string> words;
    std::string out;
    int status;
    std::function<void(const chip_state&)> chip_holds;
    const char* out_file;  // what the output file then holds; nullptr: it is not there
    bytes out_data;
};

void blank(const chip_state& s) { EXPECT_EQ(flash_start(s, 8), written(0)); }
void unchanged(const chip_state& s)
{
    EXPECT_EQ(flash_start(s, 8), DATA);
    EXPECT_TRUE(s.lb1);
}

const fault_case cases[] = {
    {"entry, before its first edge", false, {short_after(0)}, {"rst"}, INIT_ERROR, 1, blank, nullptr, {}},
    {"entry, at its last edge", false, {short_after(31)}, {"sign"}, INIT_ERROR, 1, blank, nullptr, {}},
    {"wf, at its first byte", false, {short_after(within_instruction(1, 0))}, {"wf", "data.bin"},
     write_line("Error."), 0, blank, nullptr, {}},
    {"wf, in its fourth byte", false, {short_after(within_instruction(4, 17))}, {"wf", "data.bin"},
     write_line("Error."), 0, [](const chip_state& s) { EXPECT_EQ(flash_start(s, 8), written(3)); },
     nullptr, {}},
    {"wf, in its last byte", false, {short_after(within_instruction(8, 31))}, {"wf", "data.bin"},
     write_line("Error."), 0, [](const chip_state& s) { EXPECT_EQ(flash_start(s, 8), written(7)); },
     nullptr, {}},
    {"wf, only the end of the run", false, {short_after(within_instruction(9, 0))}, {"wf", "data.bin"},
     write_line("Ok."), 0, [](const chip_state& s) { EXPECT_EQ(flash_start(s, 8), DATA); }, nullptr, {}},
    {"rf, in its third byte", true, {short_after(within_instruction(3, 5))}, {"rf", "out.bin", "0", "8"},
     READ_FAILED, 0, unchanged, nullptr, {}},
    {"vf, in its sixth byte", true, {short_after(within_instruction(6, 0))}, {"vf", "data.bin"},
     verify_line("Error."), 0, unchanged, nullptr, {}},
    // What was not read shows as the cleared buffer, never as stale memory.
    {"sign, in its second read", false, {short_after(within_instruction(2, 20))}, {"sign"},
     "\n\tChip  : 1E 00 00, rc=01, Error.\n", 0, blank, nullptr, {}},
    {"sign, in its fourth read", false, {short_after(within_instruction(4, 10))}, {"sign"},
     "\n\tChip  : 1E 90 01, rc=01, Error.\n", 0, blank, nullptr, {}},
    {"check, in the flash", false, {short_after(within_instruction(4 + 10, 4))}, {"check"},
     "\n\tChip  : 1E 90 01, rc=00, Ok.\n\n\tCheck memory ... Flash: Error, EEPROM: Error.\n", 0, blank,
     nullptr, {}},
    {"erase, in its instruction", true, {short_after(within_instruction(1, 20))}, {"erase"},
     "\n\tErase chip ... Error.\n", 0, unchanged, nullptr, {}},
    {"erase, only the end of the run", true, {short_after(within_instruction(2, 0))}, {"erase"},
     "\n\tErase chip ... Ok.\n", 0,
     [](const chip_state& s) {
         EXPECT_EQ(flash_start(s, 8), written(0));
         EXPECT_FALSE(s.lb1);
     },
     nullptr, {}},
    {"lw, at its last edge", false, {short_after(within_instruction(1, 31))}, {"lw"},
     "\n\tLock write ... Error.\n", 0, [](const chip_state& s) { EXPECT_FALSE(s.lb1); }, nullptr, {}},
    {"lw, only the end of the run", false, {short_after(within_instruction(2, 0))}, {"lw"},
     "\n\tLock write ... Ok.\n", 0, [](const chip_state& s) { EXPECT_TRUE(s.lb1); }, nullptr, {}},
    // Pulled out, the chip answers nothing, and the programmer, which never
    // reads a write back, cannot tell.
    {"chip pulled in wf's fourth byte", false, {pull_after(within_instruction(4, 17))}, {"wf", "data.bin"},
     write_line("Ok."), 0, [](const chip_state& s) { EXPECT_EQ(flash_start(s, 8), written(3)); },
     nullptr, {}},
    {"chip pulled right after entry", false, {pull_after(ENABLE_EDGES)}, {"sign"},
     "\n\tChip  : FF FF FF, rc=00, Ok.\n", 0, blank, nullptr, {}},
    {"chip pulled after rf's fourth byte", true, {pull_after(within_instruction(4, 32))},
     {"rf", "out.bin", "0", "8"}, READ_SAVED, 0, unchanged, "out.bin",
     {0x10, 0x21, 0x32, 0x43, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"chip pulled in vf", true, {pull_after(within_instruction(2, 0))}, {"vf", "data.bin"},
     verify_line("Error."), 0, unchanged, nullptr, {}},
    {"chip pulled before entry", false, {pull_after(0)}, {"wf", "data.bin"}, write_line("Ok."), 0, blank,
     nullptr, {}},
};

struct faults_test : ::testing::Test {
    temp_dir dir;
    std::string chip = dir.file("chip");

    void SetUp() override
    {
        ASSERT_TRUE(write_bytes(dir.file("data.bin"), DATA));
    }

    void start_chip(bool programmed)
    {
        chip_state state = blank_chip_state();
        if (programmed) {
            std::copy(DATA.begin(), DATA.end(), state.flash.begin());
            state.lb1 = true;
        }
        std::string error;
        ASSERT_EQ(chip_file_save(chip, state, error), 0) << error;
    }

    sim_run run(const std::vector<std::string>& options, const std::vector<std::string>& words)
    {
        std::vector<std::string> args = {"--chip", chip};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), words.begin(), words.end());
        return run_sim(args, {}, dir.path);
    }

    chip_state chip_after()
    {
        chip_state state;
        std::string error;
        EXPECT_EQ(chip_file_load(chip, state, error), 0) << error;
        return state;
    }
};

TEST_F(faults_test, EachCommandFailsAsItWouldOnABrokenSetup)
{
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_chip(c.programmed);
        std::filesystem::remove(dir.file("out.bin"));
        const sim_run r = run(c.options, c.words);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status) << r.err;
        c.chip_holds(chip_after());
        const std::string out_file = dir.file("out.bin");
        EXPECT_EQ(std::filesystem::exists(out_file), c.out_file != nullptr);
        if (c.out_file != nullptr) {
            EXPECT_EQ(read_bytes(out_file), c.out_data);
        }
    }
}

TEST_F(faults_test, FaultsAreLoggedWhenTheyStrike)
{
    const struct {
        std::vector<std::string> options;
        const char* note;
    } notes[] = {
        {{short_after(40)}, "fault: the adapter holds SCK low from now on"},
        {{pull_after(40)}, "fault: the chip leaves its socket, MISO floats high"},
    };
    for (const auto& n : notes) {
        start_chip(false);
        std::vector<std::string> options = n.options;
        options.push_back("--log");
        const sim_run r = run(options, {"sign"});
        EXPECT_NE(r.err.find(n.note), std::string::npos) << r.err;
    }
}

// The programmer waits 4 ms after each write; a chip that needs 9 ms is still
// busy when the next byte comes, refuses it, and only verify shows it.
TEST_F(faults_test, SlowChipMissesBytesThatOnlyVerifyCatches)
{
    start_chip(false);
    const sim_run write = run({"--slow-chip", "--log"}, {"wf", "data.bin"});
    EXPECT_EQ(write.out, write_line("Ok."));
    EXPECT_NE(write.err.find("timing violation: chip busy"), std::string::npos) << write.err;
    const chip_state after = chip_after();
    EXPECT_EQ(after.flash[0], DATA[0]) << "the first write finds the chip idle";
    EXPECT_EQ(after.flash[1], 0xFF) << "the second comes while it is busy";

    const sim_run verify = run({}, {"vf", "data.bin"});
    EXPECT_EQ(verify.out, verify_line("Error."));
}

}  // namespace

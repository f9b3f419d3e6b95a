// Waits fast-forwarded against waits stepped reading by reading, and runs of
// reads in one step against read by read. On the simulated PC itself: where
// each wait ends, the accesses and the period ends it took. In whole runs of
// the simulator: every command, bus times that do and do not divide a tick,
// real time and each fault, the lean transfer's padded phases on a paged
// part, with the console, the log, the trace, the chip file, every file the
// run left and the count of port accesses compared byte for byte; and the
// same run without the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "link/time_base.hpp"
#include "pc/pc_driver.hpp"
#include "pc/pc_machine.hpp"
#include "pc/sim/sim_pc.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace {

unsigned hook_calls = 0;
void count_hook() { ++hook_calls; }

struct wait_end {
    uint64_t time_ns;
    uint64_t accesses;
    unsigned hook_calls;
    timestamp reading;  // the time base's clock right after the wait, from its first reading
    bool operator==(const wait_end&) const = default;
};

// Waits of many lengths, some across period ends and the timestamp's wrap
// of the period count, each started at another point of a reading.
std::vector<wait_end> run_waits(uint64_t io_time_ns, bool fast_forward)
{
    chip_state state = blank_chip_state();
    event_log log;
    sim_pc pc({.io_time_ns = io_time_ns, .fast_forward = fast_forward, .wait_left = pc_clock_wait_left},
              state, log);
    pc_install(&pc);
    hook_calls = 0;
    pc.vector_set(INT_TIMER_TICK, count_hook);
    tb_install();
    // The period count lives as long as the process: only differences compare.
    const timestamp first = tb_now();
    std::vector<wait_end> ends;
    for (ticks duration : {ticks{0}, ticks{1}, ticks{2}, ticks{3}, ticks{7}, TICKS_4MS, ticks{65535},
                           ticks{65536}, ticks{65537}, TICKS_20MS, TICKS_200MS, ticks{3}, TICKS_10MS}) {
        tb_wait(duration);
        ends.push_back({pc.now_ns(), pc.access_count(), hook_calls, tb_now() - first});
        port_in(0x379);  // a reading that starts one access later
    }
    tb_remove();
    pc_install(nullptr);
    return ends;
}

TEST(fast_forward, WaitsEndWhereEveryReadingWouldHaveEndedThem)
{
    for (uint64_t io_time : {uint64_t{7}, uint64_t{250}, uint64_t{838}, uint64_t{1000},
                             uint64_t{20000}, uint64_t{1000000}}) {
        SCOPED_TRACE(io_time);
        const std::vector<wait_end> stepped = run_waits(io_time, false);
        const std::vector<wait_end> fast = run_waits(io_time, true);
        ASSERT_EQ(fast.size(), stepped.size());
        for (size_t i = 0; i < stepped.size(); ++i) {
            EXPECT_EQ(fast[i].time_ns, stepped[i].time_ns) << "wait " << i;
            EXPECT_EQ(fast[i].accesses, stepped[i].accesses) << "wait " << i;
            EXPECT_EQ(fast[i].hook_calls, stepped[i].hook_calls) << "wait " << i;
            EXPECT_EQ(fast[i].reading, stepped[i].reading) << "wait " << i;
        }
        EXPECT_GE(stepped.back().hook_calls, 7u) << "the waits crossed period ends";
    }
}

using file_set = std::map<std::string, std::string>;

// Empty when the texts are equal, else their first line that differs: a
// whole log or trace would drown the message.
std::string first_difference(const std::string& fast, const std::string& stepped)
{
    if (fast == stepped)
        return "";
    size_t at = 0;
    while (at < fast.size() && at < stepped.size() && fast[at] == stepped[at])
        ++at;
    const size_t line = fast.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t start = line == std::string::npos ? 0 : line + 1;
    auto line_at = [start](const std::string& text) {
        return text.substr(start, text.find('\n', start) - start);
    };
    return "fast: '" + line_at(fast) + "', stepped: '" + line_at(stepped) + "'";
}

file_set files_in(const std::string& dir)
{
    file_set files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files[entry.path().filename().string()] = read_text(entry.path().string());
    return files;
}

std::string pattern(size_t size, unsigned seed)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 29 + seed) % 251);
    return data;
}

struct twin_case {
    const char* name;
    std::vector<std::string> options;  // the simulator's, besides --chip, --log and --trace
    size_t flash_bytes;                // the size of f.bin
    std::vector<std::vector<std::string>> runs;  // the programmer's words, run by run
};

// Every command in the order a chip goes through them, and the failures of
// the run sequence; the data files are f.bin (flash) and e.bin (EEPROM).
const std::vector<std::vector<std::string>> EVERY_COMMAND = {
    {"?"},         {"bogus"},     {"wf", "f.bin"},     {"vf", "f.bin"}, {"rf", "f.out"},
    {"ef", "2"},   {"we", "e.bin"}, {"ve", "e.bin"},   {"re", "e.out"}, {"ee", "3", "5"},
    {"check"},     {"sign"},      {"lw"},              {"rf", "g.out"}, {"lr"},
    {"re", "h.out"}, {"erase"},   {"ec"},              {"rst"},         {"2", "sign"},
    {"wf", "none.bin"}, {"rf", "x.out", "2000"},
};
const std::vector<std::vector<std::string>> WRITE_AND_READ = {
    {"wf", "f.bin"}, {"we", "e.bin"}, {"vf", "f.bin"}, {"rf", "f.out"}, {"sign"}};

const twin_case TWIN_CASES[] = {
    {"every_command", {}, 1024, EVERY_COMMAND},
    {"io_time_7", {"--io-time", "7"}, 12, {{"wf", "f.bin"}, {"re", "e.out"}, {"erase"}}},
    {"io_time_250", {"--io-time", "250"}, 300, EVERY_COMMAND},
    {"io_time_1000", {"--io-time", "1000"}, 1024, WRITE_AND_READ},
    {"io_time_20000", {"--io-time", "20000"}, 1024, EVERY_COMMAND},
    {"realtime", {"--realtime"}, 4, {{"we", "e.bin"}}},
    {"slow_chip", {"--slow-chip"}, 200, WRITE_AND_READ},
    {"short_sck", {"--short-sck-after", "5000"}, 200, WRITE_AND_READ},
    {"short_sck_at_once", {"--short-sck-after", "0"}, 16, {{"sign"}, {"wf", "f.bin"}}},
    {"pull_chip", {"--pull-chip-after", "9000"}, 200, WRITE_AND_READ},
    {"no_chip", {"--no-chip"}, 16, WRITE_AND_READ},
    {"no_adapter", {"--adapter", "none"}, 16, {{"sign"}, {"wf", "f.bin"}}},
    {"other_port", {"--bios", "0x278,0x378,0,0", "--adapter", "0x378"}, 16,
     {{"sign"}, {"2", "wf", "f.bin"}, {"2", "rf", "f.out"}}},
    // Short waits around every SCK edge, and longer ones after each write.
    {"sck_delay", {"--sck-delay", "3"}, 40, WRITE_AND_READ},
    {"low_supply", {"--chip-supply", "3.2", "--supply", "3.2"}, 100, WRITE_AND_READ},
    {"slow_chip_clock", {"--chip-clock", "32768"}, 16, {{"sign"}, {"wf", "f.bin"}}},
    // The lean transfer pads each phase with a run of reads: as shipped, at
    // phases long enough to be waited out, with a fault striking mid-run.
    {"paged_part", {"--chip-part", "atmega328p", "--part", "atmega328p"}, 600,
     {{"program", "f.bin", "e.bin"}, {"rf", "f.out", "0", "700"}, {"wf", "f.bin"}, {"fuses"}}},
    {"paged_part_long_phases", {"--chip-part", "atmega328p", "--part", "atmega328p", "--sck-delay", "30"}, 40,
     {{"program", "f.bin"}, {"re", "e.out", "0", "8"}}},
    {"paged_part_io_time_250", {"--chip-part", "atmega328p", "--part", "atmega328p", "--io-time", "250"}, 300,
     {{"program", "f.bin"}, {"rf", "f.out", "0", "300"}}},
    {"paged_part_short_sck", {"--chip-part", "atmega328p", "--part", "atmega328p", "--short-sck-after", "20000"},
     300, {{"program", "f.bin"}}},
    {"program_lean", {}, 300, {{"program", "f.bin", "e.bin"}}},
    // Faults the socket makes, which leave the chip the lines' only
    // listener, and an ECP port whose FIFO modes keep writes from the pins.
    {"flip_miso", {"--flip-miso-after", "3000"}, 200, WRITE_AND_READ},
    {"lose_sck", {"--lose-sck-after", "2000"}, 200, WRITE_AND_READ},
    {"ecp_port", {"--ecp"}, 100, WRITE_AND_READ},
    {"paged_part_flip_miso", {"--chip-part", "atmega328p", "--part", "atmega328p", "--flip-miso-after", "20000"},
     300, {{"program", "f.bin"}, {"rf", "f.out", "0", "300"}}},
    {"paged_part_lose_sck", {"--chip-part", "atmega328p", "--part", "atmega328p", "--lose-sck-after", "20000"},
     300, {{"program", "f.bin"}}},
};

void PrintTo(const twin_case& c, std::ostream* out) { *out << c.name; }

struct twin_runs_test : ::testing::TestWithParam<twin_case> {};

// A line of the log: its time stamp, " *[0-9]+\\.[0-9]{6} ms  ", then the event.
bool stamped(const std::string& line)
{
    size_t at = line.find_first_not_of(' ');
    const size_t dot = line.find('.', at);
    if (at == std::string::npos || dot == std::string::npos || dot == at ||
        line.find_first_not_of("0123456789", at) != dot)
        return false;
    at = dot + 1;
    for (size_t i = 0; i < 6; ++i, ++at)
        if (at >= line.size() || line[at] < '0' || line[at] > '9')
            return false;
    return line.compare(at, 5, " ms  ") == 0;
}

// stderr less the log's lines.
std::string without_log_lines(const std::string& err)
{
    std::istringstream lines(err);
    std::string rest;
    for (std::string line; std::getline(lines, line);)
        if (!stamped(line))
            rest += line + "\n";
    return rest;
}

// `a` has every file of `b` but `skipped`, each the same.
void expect_same_files(const temp_dir& a, const temp_dir& b, const std::string& skipped = "")
{
    file_set a_files = files_in(a.path);
    file_set b_files = files_in(b.path);
    b_files.erase(skipped);
    ASSERT_EQ(a_files.size(), b_files.size());
    for (const auto& [name, bytes] : b_files) {
        ASSERT_EQ(a_files.count(name), 1u) << name;
        EXPECT_EQ(first_difference(a_files.at(name), bytes), "") << name;
    }
}

// A third run, fast and without --log, shows that the log's absence
// changes nothing else either. A fourth, fast with --log but no trace, has
// the chip alone listening to the lines, where each write gives it its
// pins at once: its log and files are the stepped run's.
TEST_P(twin_runs_test, NeitherFastForwardNorTheLogChangesWhatARunShows)
{
    const twin_case& c = GetParam();
    temp_dir fast_dir;
    temp_dir stepped_dir;
    temp_dir quiet_dir;
    temp_dir untraced_dir;
    for (const temp_dir* dir : {&fast_dir, &stepped_dir, &quiet_dir, &untraced_dir}) {
        ASSERT_TRUE(write_text(dir->file("f.bin"), pattern(c.flash_bytes, 3)));
        ASSERT_TRUE(write_text(dir->file("e.bin"), pattern(64, 8)));
    }
    for (const std::vector<std::string>& words : c.runs) {
        SCOPED_TRACE(words[0]);
        auto run = [&](const char* way, const temp_dir& dir, bool log, bool trace = true) {
            std::vector<std::string> argv = {LPT1200_SIM_TWIN_PATH, way, "--chip", "chip"};
            if (trace)
                argv.insert(argv.end(), {"--trace", "trace.vcd"});
            if (log)
                argv.push_back("--log");
            argv.insert(argv.end(), c.options.begin(), c.options.end());
            argv.push_back("--");
            argv.insert(argv.end(), words.begin(), words.end());
            return child_process_run(argv, {.cwd = dir.path});
        };
        const child_result fast = run("fast", fast_dir, true);
        const child_result stepped = run("stepped", stepped_dir, true);
        const child_result quiet = run("fast", quiet_dir, false);
        const child_result untraced = run("fast", untraced_dir, true, false);
        EXPECT_EQ(fast.status, stepped.status);
        EXPECT_EQ(first_difference(fast.out, stepped.out), "") << "stdout";
        EXPECT_EQ(first_difference(fast.err, stepped.err), "") << "stderr";
        EXPECT_NE(stepped.err.find("port accesses: "), std::string::npos) << stepped.err;
        expect_same_files(fast_dir, stepped_dir);
        EXPECT_EQ(quiet.status, fast.status);
        EXPECT_EQ(first_difference(quiet.out, fast.out), "") << "stdout without --log";
        EXPECT_EQ(first_difference(quiet.err, without_log_lines(fast.err)), "")
            << "stderr without --log";
        expect_same_files(quiet_dir, fast_dir);
        EXPECT_EQ(untraced.status, stepped.status);
        EXPECT_EQ(first_difference(untraced.out, stepped.out), "") << "stdout without --trace";
        EXPECT_EQ(first_difference(untraced.err, stepped.err), "") << "stderr without --trace";
        expect_same_files(untraced_dir, stepped_dir, "trace.vcd");
    }
}

INSTANTIATE_TEST_SUITE_P(fast_forward, twin_runs_test, ::testing::ValuesIn(TWIN_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace

// The batch command on two ports at once (--ports), through the simulator's
// chip sequence dealt to the ports in turn: which worker ends a chip first
// is the machine's affair, so the log's lines, the serial numbers and the
// output are judged as sets, each chip file against its own log line.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/sim/chip_file.hpp"
#include "support/batch_fixture.hpp"
#include "support/files.hpp"
#include "support/jsonl_check.hpp"
#include "support/run_sim.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr size_t IMAGE_BYTES = 512;
constexpr unsigned START = 1000;
const std::vector<std::string> TWO_PORTS = {"--bios", "0x378,0x278,0,0", "--ports", "1,2"};

struct ports_test : batch_fixture {
    ports_test() : batch_fixture(IMAGE_BYTES) {}
    std::vector<std::string> args(const std::vector<std::string>& chips, const std::vector<std::string>& more = {})
    {
        return batch_fixture::args(chips, more, TWO_PORTS);
    }
};

// Every line of `text` begins with one of the ports' prefixes; the set of
// those seen.
std::set<std::string> prefixes_of(const std::string& text)
{
    std::set<std::string> seen;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::string prefix = line.substr(0, 5);
        EXPECT_TRUE(prefix == "LPT1:" || prefix == "LPT2:") << line;
        EXPECT_TRUE(line.size() == 5 || line[5] == ' ') << line;
        seen.insert(prefix);
    }
    return seen;
}

// The chips dealt in turn: a, c, e to LPT1 (0x378), b, d, f to LPT2 (0x278);
// each port's chip N is its Nth.
std::string file_of(const nlohmann::json& line)
{
    const std::map<std::string, std::vector<std::string>> dealt = {{"0x378", {"a", "c", "e"}},
                                                                  {"0x278", {"b", "d", "f"}}};
    return dealt.at(line["port"]).at(line["chip"].get<size_t>() - 1) + ".chip";
}

TEST_F(ports_test, two_ports_with_interleaved_chips_share_the_log_and_the_serials)
{
    const sim_run r = run_sim(args({"a.chip", "b.chip", "c.chip", "d.chip:--lose-sck-after=3000", "e.chip", "f.chip"}),
                              {}, dir.path);
    // Each port's hand presses Ctrl-C once it has no chip left.
    EXPECT_EQ(r.status, 128 + SIGINT) << r.out << r.err;
    EXPECT_EQ(prefixes_of(r.out), (std::set<std::string>{"LPT1:", "LPT2:"}));
    prefixes_of(r.err);
    EXPECT_EQ(occurrences(r.out, ": PASS, serial "), 5u) << r.out;
    EXPECT_EQ(occurrences(r.out, "LPT2: \tChip 2: FAIL at "), 1u) << r.out;
    const auto lines = jsonl_file_lines(log);
    ASSERT_EQ(lines.size(), 6u);
    std::set<unsigned> serials;
    for (const nlohmann::json& line : lines) {
        const std::string name = file_of(line);
        SCOPED_TRACE(name);
        const chip_state state = chip(name);
        if (name == "d.chip") {
            EXPECT_EQ(line["result"], "fail");
            EXPECT_TRUE(line["serial"].is_null());
            EXPECT_EQ(serial_of(state), 0xFFFFu);
            continue;
        }
        EXPECT_EQ(line["result"], "pass");
        serials.insert(line["serial"].get<unsigned>());
        EXPECT_EQ(serial_of(state), line["serial"].get<unsigned>());
        EXPECT_TRUE(holds_image(state));
    }
    EXPECT_EQ(serials, (std::set<unsigned>{START, START + 1, START + 2, START + 3, START + 4}));
    EXPECT_EQ(read_text(log + ".serial"), "1005\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("port.chip.lpt1")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("port.chip.lpt2")));
}

// --count counts each port's good chips: two ports, two chips each.
TEST_F(ports_test, count_is_each_ports_own)
{
    const sim_run r = run_sim(args({"a.chip", "b.chip", "c.chip", "d.chip", "e.chip", "f.chip"}, {"--count", "2"}),
                              {}, dir.path);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(jsonl_file_lines(log).size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("e.chip")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("f.chip")));
    EXPECT_EQ(read_text(log + ".serial"), "1004\n");
}

// A Ctrl-C comes while both ports work: whatever each had done, the log
// holds whole lines, the numbers used are START on without a gap, the
// counter is the next, and every chip file loads and holds its line's number.
TEST_F(ports_test, ctrl_c_with_two_ports_leaves_the_counter_and_the_log_consistent)
{
    const unsigned writes = 3 * IMAGE_BYTES + 100;
    const sim_run r = run_sim_interrupted(args({"a.chip", "b.chip", "c.chip", "d.chip", "e.chip", "f.chip"}, {"--log"}),
                                          SIGINT, "Write Program Memory", writes, {}, dir.path);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.out;
    const auto lines = jsonl_file_lines(log);
    std::set<unsigned> serials;
    for (const nlohmann::json& line : lines) {
        const std::string name = file_of(line);
        SCOPED_TRACE(name);
        EXPECT_EQ(line["result"], "pass");
        serials.insert(line["serial"].get<unsigned>());
        EXPECT_EQ(serial_of(chip(name)), line["serial"].get<unsigned>());
    }
    std::set<unsigned> expected;
    for (unsigned i = 0; i < lines.size(); ++i)
        expected.insert(START + i);
    EXPECT_EQ(serials, expected);
    EXPECT_EQ(read_text(log + ".serial"), std::to_string(START + lines.size()) + "\n");
    for (const char* name : {"a.chip", "b.chip", "c.chip", "d.chip", "e.chip", "f.chip"})
        if (std::filesystem::exists(dir.file(name)))
            chip(name);
}

TEST(batch_ports, a_list_that_cannot_be_is_refused_before_any_port)
{
    temp_dir dir;
    write_text(dir.file("fw.bin"), "");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--ports", "1,1", "batch"}, "--ports: LPT1 is named twice"},
        {{"--ports", "2,0x278", "batch"}, "--ports: LPT2 and 0x278 are the same port, 0x278"},
        {{"--ports", "1,3", "batch"},
         "--ports: LPT3 is not in the port table (LPT1 0378, LPT2 0278, LPT3 0000, LPT4 0000)"},
        {{"--ports", "1,5", "batch"}, "--ports: '1,5': '5' is neither 1 to 4 (LPT1 to LPT4) nor an address 0x<hex>"},
        {{"--ports", "1,", "batch"}, "--ports: '1,': '' is neither 1 to 4 (LPT1 to LPT4) nor an address 0x<hex>"},
        {{"--ports", "1,2", "2", "batch"},
         "--ports: the port word '2' names a port too: the ports go in --ports alone"},
        {{"--ports", "1,2", "rf"}, "--ports: only batch takes it, not 'rf'"},
        {{"--ports", "1,2", "--format", "jsonl", "batch"}, "--ports: --format jsonl is one stream of JSON lines"},
        {{"--ports", "1,2", "--serial", "eeprom:0:2", "batch"},
         "--ports: --serial needs --batch-log, whose counter file the ports share"},
        {{"--ports", "1,2", "--chip-sequence", "a.chip", "batch"},
         "--ports: 2 ports and 1 chips in the sequence: each port needs one at least"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = {"--chip", "port.chip", "--bios", "0x378,0x278,0,0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("fw.bin");
        const sim_run r = run_sim(args, {}, dir.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("lpt1200-sim: " + c.err, 0), 0u) << r.err;
        EXPECT_EQ(occurrences(r.err, "\n"), 1u) << r.err;
        for (const char* chip : {"port.chip", "port.chip.lpt1", "port.chip.lpt2", "a.chip"})
            EXPECT_FALSE(std::filesystem::exists(dir.file(chip))) << chip;
    }
}

}  // namespace

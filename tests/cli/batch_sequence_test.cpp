// The batch command through the simulator's chip sequence: chip after chip
// in the socket, judged by what each chip file holds afterwards, the log's
// lines, the counter file, and the PASS and FAIL lines on the wire trace.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pc/sim/chip_file.hpp"
#include "support/batch_fixture.hpp"
#include "support/files.hpp"
#include "support/jsonl_check.hpp"
#include "support/run_sim.hpp"
#include "support/temp_dir.hpp"
#include "support/vcd_reader.hpp"

namespace {

constexpr size_t IMAGE_BYTES = 1024;  // the AT90S1200's whole flash

struct sequence_test : batch_fixture {
    sequence_test() : batch_fixture(IMAGE_BYTES) {}
};

TEST_F(sequence_test, five_chips_of_a_folder_get_the_image_and_serials_start_to_start_plus_4)
{
    std::filesystem::create_directory(dir.file("tray"));
    const std::vector<std::string> names = {"a.chip", "b.chip", "c.chip", "d.chip", "e.chip"};
    const sim_run r = run_sim(args({"tray"}, {"--count", "5"}), {}, dir.path);
    ASSERT_EQ(r.status, 2) << "an empty folder is refused: " << r.err;
    EXPECT_EQ(r.err, "lpt1200-sim: --chip-sequence: 'tray': the folder holds no .chip file\n");
    for (const std::string& name : names)
        write_bytes(dir.file("tray/" + name), chip_file_encode(blank_chip_state()));
    write_text(dir.file("tray/notes.txt"), "not a chip\n");

    const sim_run run = run_sim(args({"tray"}, {"--count", "5"}), {}, dir.path);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto lines = jsonl_file_lines(log);
    ASSERT_EQ(lines.size(), names.size());
    for (unsigned i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(lines[i]["result"], "pass");
        EXPECT_EQ(lines[i]["serial"], 1000 + i);
        const chip_state state = chip("tray/" + names[i]);
        EXPECT_TRUE(holds_image(state));
        EXPECT_EQ(serial_of(state), 1000 + i);
    }
    EXPECT_EQ(read_text(log + ".serial"), "1005\n");
}

// A batch started before the first chip is placed waits for it, on a part
// that echoes Programming Enable as on one that does not.
TEST_F(sequence_test, an_empty_socket_at_the_start_is_waited_on)
{
    for (const char* part : {"at90s1200", "attiny85"}) {
        SCOPED_TRACE(part);
        const std::string a = std::string(part) + "-a.chip";
        const std::string b = std::string(part) + "-b.chip";
        const sim_run r = run_sim(args({a, b}, {"--no-chip", "--chip-part", part, "--part", part, "--count", "2"}),
                                  {}, dir.path);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("Init error"), std::string::npos) << r.out;
        EXPECT_TRUE(holds_image(chip(a)));
        EXPECT_TRUE(holds_image(chip(b)));
        for (const std::string& done : {log, log + ".serial", dir.file("port.chip")})
            std::filesystem::remove(done);
    }
}

// The hand presses Ctrl-C once it has no chip left: the status is the
// signal's, the records are whole.
TEST_F(sequence_test, a_chip_that_fails_is_logged_and_its_serial_goes_to_the_next)
{
    const sim_run r = run_sim(args({"a.chip", "b.chip:--lose-sck-after=5000", "c.chip"}), {}, dir.path);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.out << r.err;
    EXPECT_NE(r.out.find("\n\tChip 2: FAIL at "), std::string::npos) << r.out;
    const auto lines = jsonl_file_lines(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["serial"], 1000);
    EXPECT_EQ(lines[1]["result"], "fail");
    EXPECT_FALSE(lines[1]["failed_step"].is_null());
    EXPECT_TRUE(lines[1]["serial"].is_null());
    EXPECT_EQ(lines[2]["result"], "pass");
    EXPECT_EQ(lines[2]["serial"], 1001);
    EXPECT_EQ(serial_of(chip("a.chip")), 1000u);
    EXPECT_FALSE(holds_image(chip("b.chip")));
    EXPECT_EQ(serial_of(chip("b.chip")), 0xFFFFu);
    EXPECT_EQ(serial_of(chip("c.chip")), 1001u);
    EXPECT_EQ(read_text(log + ".serial"), "1002\n");
}

// Chip 3 is interrupted in its flash writes, long before its log line: the
// log and the counter are as chip 2 left them, and chip 3's file holds the
// bytes it got, chip 4's is as it was.
TEST_F(sequence_test, ctrl_c_in_a_chip_keeps_the_records_of_those_before_and_its_file_loadable)
{
    const std::string write_line = "Write Program Memory";
    const unsigned interrupted_at = 2 * IMAGE_BYTES + 10;
    const sim_run r = run_sim_interrupted(args({"a.chip", "b.chip", "c.chip", "d.chip"}, {"--log"}), SIGINT,
                                          write_line, interrupted_at, {}, dir.path);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.out;
    const auto lines = jsonl_file_lines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["serial"], 1001);
    EXPECT_EQ(read_text(log + ".serial"), "1002\n");
    const size_t written = occurrences(r.err, write_line) - 2 * IMAGE_BYTES;
    EXPECT_GE(written, 10u);
    EXPECT_LT(written, IMAGE_BYTES);
    const chip_state third = chip("c.chip");
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 10, third.flash.begin()));
    EXPECT_EQ(third.flash[IMAGE_BYTES - 1], 0xFF);
    EXPECT_EQ(serial_of(third), 0xFFFFu);
    EXPECT_FALSE(std::filesystem::exists(dir.file("d.chip")));
}

// Each change of the PASS (D2) and FAIL (D3) lines, as (PASS, FAIL).
std::vector<std::pair<bool, bool>> light_states(const vcd_file& trace)
{
    std::vector<std::pair<bool, bool>> states = {{trace.initial.at("D2"), trace.initial.at("D3")}};
    std::pair<bool, bool> now = states.front();
    for (const vcd_change& change : trace.changes) {
        if (change.wire == "D2")
            now.first = change.level;
        else if (change.wire == "D3")
            now.second = change.level;
        else
            continue;
        if (now != states.back())
            states.push_back(now);
    }
    return states;
}

// Lit from each chip's end until the next chip begins, through the entries
// that look for it, dark while it is programmed.
TEST_F(sequence_test, the_result_lines_show_each_chip_until_the_next_begins)
{
    const sim_run r = run_sim(args({"a.chip", "b.chip:--lose-sck-after=5000", "c.chip"}, {"--trace", "t.vcd"}),
                              {}, dir.path);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    vcd_file trace;
    std::string error;
    ASSERT_EQ(vcd_parse(read_text(dir.file("t.vcd")), trace, error), 0) << error;
    const std::vector<std::pair<bool, bool>> expected = {
        {false, false}, {true, false}, {false, false}, {false, true}, {false, false}, {true, false}};
    EXPECT_EQ(light_states(trace), expected);
}

// The lock byte forbids writing: the serial number goes in before it.
TEST_F(sequence_test, the_log_line_names_the_fuse_bytes_and_lock_written_after_the_serial)
{
    const std::vector<std::string> t85 = {"--chip-part", "attiny85", "--part", "attiny85", "--count", "1"};
    std::vector<std::string> options = t85;
    options.insert(options.end(), {"--fuses", "0x62,0xDF", "--lock", "0xFC"});
    const sim_run r = run_sim(args({"t85.chip"}, options), {}, dir.path);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const sim_run plain = run_sim(args({"plain.chip"}, t85), {}, dir.path);
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    const auto lines = jsonl_file_lines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["fuses"], nlohmann::json({{"low", "0x62"}, {"high", "0xDF"}}));
    EXPECT_EQ(lines[0]["lock"], "0xFC");
    EXPECT_TRUE(lines[1]["fuses"].is_null());
    EXPECT_TRUE(lines[1]["lock"].is_null());
    const chip_state locked = chip("t85.chip");
    EXPECT_EQ(locked.fuses[1], 0xDF);
    EXPECT_TRUE(locked.lb1 && locked.lb2);
    EXPECT_EQ(serial_of(locked), 1000u);
}

// The rise at which MISO gives the serial's first byte as it is read back,
// found on a good chip's log: the transfers before it, 32 rises each.
uint64_t serial_read_rise(const std::string& err)
{
    const std::regex transfer(R"(ms  [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} )");
    std::istringstream in(err);
    uint64_t transfers = 0;
    for (std::string line; std::getline(in, line);) {
        if (!std::regex_search(line, transfer))
            continue;
        if (line.find("Read EEPROM address 0x3C") != std::string::npos)
            return transfers * 32 + 27;
        ++transfers;
    }
    return 0;
}

// A chip whose serial reads back wrong has had the number written: with
// --serial-burn the number is gone, without it the next chip gets it.
TEST_F(sequence_test, a_chip_failing_at_its_serial_uses_it_up_with_serial_burn_alone)
{
    write_bytes(dir.file("fw.bin"), {0x0C, 0x94, 0x2A, 0x00});
    const sim_run good = run_sim(args({"good.chip"}, {"--log", "--count", "1"}), {}, dir.path);
    ASSERT_EQ(good.status, 0) << good.err;
    const uint64_t rise = serial_read_rise(good.err);
    ASSERT_NE(rise, 0u) << good.err;
    for (const bool burn : {false, true}) {
        SCOPED_TRACE(burn);
        std::filesystem::remove(log);
        std::filesystem::remove(log + ".serial");
        const std::string chip = (burn ? "burnt.chip" : "kept.chip") + std::string(":--flip-miso-after=") +
                                 std::to_string(rise);
        const sim_run r = run_sim(args({chip}, burn ? std::vector<std::string>{"--serial-burn"}
                                                    : std::vector<std::string>{}),
                                  {}, dir.path);
        EXPECT_EQ(r.status, 128 + SIGINT) << r.out << r.err;
        const auto lines = jsonl_file_lines(log);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["failed_step"], "serial");
        EXPECT_EQ(lines[0]["serial"], burn ? nlohmann::json(1000) : nlohmann::json(nullptr));
        EXPECT_EQ(std::filesystem::exists(log + ".serial") ? read_text(log + ".serial") : "none",
                  burn ? "1001\n" : "none");
    }
}

TEST(sequence_option, a_value_that_cannot_be_is_refused_before_any_chip)
{
    temp_dir dir;
    write_text(dir.file("bad.chip"), "not a chip file");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--chip-sequence", "a.chip:--miso-low"},
         "--chip-sequence: 'a.chip:--miso-low': --miso-low is none of the faults a chip brings "
         "(--flip-miso-after=N, --lose-sck-after=N)"},
        {{"--chip-sequence", "a.chip:--flip-miso-after=x"},
         "--chip-sequence: 'a.chip:--flip-miso-after=x': --flip-miso-after: 'x' is not a number of edges from 0 on"},
        {{"--chip-sequence", ":--lose-sck-after=3"},
         "--chip-sequence: ':--lose-sck-after=3': the chip file's name is empty"},
        {{"--chip-cable", "stk200", "--chip-sequence", "a.chip"},
         "--chip-sequence: the hand watches the PASS and FAIL lines of the default cable, not stk200"},
        {{"--chip-sequence", "a.chip", "--chip-sequence", "bad.chip"}, "chip file bad.chip"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--chip", "port.chip"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--cable", "default", "batch", "fw.bin"});
        const sim_run r = run_sim(args, {}, dir.path);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("a.chip"))) << c.err;
    }
}

}  // namespace

// The unmodified lpt1200's batch under the port trap, on a real clock: a
// chip sequence through LPT1200_TRAP_FAULT, each chip file holding the image
// and its own serial number afterwards, one log line a chip; and on two
// ports at once (--ports), the trap's list of bases giving each worker its
// adapter.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pc/sim/chip_file.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"
#include "trap_run.hpp"

namespace {

using bytes = std::vector<uint8_t>;

// Short, so that the run lasts the hand's seconds and little more.
TEST(batch_trapped, two_chips_in_a_sequence_each_get_the_image_and_their_serial)
{
    const port_lock_cleanup lock(test_port_base());
    temp_dir dir;
    const bytes image = {0x0C, 0x94, 0x2A, 0x00, 0x11, 0x22, 0x33, 0x44};
    write_bytes(dir.file("fw.bin"), image);
    const trap_setup trap = {test_port_base(), dir.file("port.chip"), dir.file("events.log"),
                             {"--count", "2", "--batch-log", "chips.jsonl", "--serial", "eeprom:10:1:le:7"}};
    const std::string sequence = "LPT1200_TRAP_FAULT=--chip-sequence one.chip --chip-sequence two.chip";
    const child_result run = run_lpt1200_trapped(trap, {"batch", "fw.bin"}, dir.path, {sequence});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::ifstream log(dir.file("chips.jsonl"));
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    const char* names[] = {"one.chip", "two.chip"};
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(lines[i]["result"], "pass");
        EXPECT_EQ(lines[i]["serial"], 7 + i);
        chip_state chip;
        std::string error;
        ASSERT_EQ(chip_file_load(dir.file(names[i]), chip, error), 0) << error;
        EXPECT_TRUE(std::equal(image.begin(), image.end(), chip.flash.begin()));
        EXPECT_EQ(chip.eeprom[10], 7 + i);
    }
    EXPECT_EQ(read_text(dir.file("chips.jsonl.serial")), "9\n");
}

// The sequence dealt in turn: one and three to the first port, two and
// four to the second. Which worker ends first is the machine's affair: the
// numbers are judged as a set, each chip file against its own line.
TEST(batch_trapped, two_ports_at_once_share_the_log_and_the_serials)
{
    const uint16_t bases[] = {test_port_base(), static_cast<uint16_t>(test_port_base() + 8)};
    const port_lock_cleanup first_lock(bases[0]);
    const port_lock_cleanup second_lock(bases[1]);
    temp_dir dir;
    const bytes image = {0x0C, 0x94, 0x2A, 0x00, 0x11, 0x22, 0x33, 0x44};
    write_bytes(dir.file("fw.bin"), image);
    const std::string words[] = {port_word(bases[0]), port_word(bases[1])};
    const std::vector<std::string> argv = {LPT1200_PATH,  "--ports", words[0] + "," + words[1], "--count", "2",
                                           "--batch-log", "chips.jsonl", "--serial", "eeprom:10:1:le:7",
                                           "batch", "fw.bin"};
    const child_result run = run_trapped(
        argv,
        {"LPT1200_TRAP_BASE=" + words[0] + "," + words[1], "LPT1200_TRAP_CHIP=" + dir.file("port.chip"),
         "LPT1200_TRAP_FAULT=--chip-sequence one.chip --chip-sequence two.chip --chip-sequence three.chip "
         "--chip-sequence four.chip"},
        dir.path);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(words[0] + ": \tChip 2: PASS, serial "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(words[1] + ": \tChip 2: PASS, serial "), std::string::npos) << run.out;
    const std::map<std::string, std::vector<std::string>> dealt = {{words[0], {"one.chip", "three.chip"}},
                                                                  {words[1], {"two.chip", "four.chip"}}};
    std::ifstream log(dir.file("chips.jsonl"));
    std::set<unsigned> serials;
    unsigned lines = 0;
    for (std::string line; std::getline(log, line); ++lines) {
        const nlohmann::json chip_line = nlohmann::json::parse(line);
        EXPECT_EQ(chip_line["result"], "pass");
        const std::string name = dealt.at(chip_line["port"]).at(chip_line["chip"].get<size_t>() - 1);
        SCOPED_TRACE(name);
        chip_state chip;
        std::string error;
        ASSERT_EQ(chip_file_load(dir.file(name), chip, error), 0) << error;
        EXPECT_TRUE(std::equal(image.begin(), image.end(), chip.flash.begin()));
        EXPECT_EQ(chip.eeprom[10], chip_line["serial"]);
        serials.insert(chip_line["serial"].get<unsigned>());
    }
    EXPECT_EQ(lines, 4u);
    EXPECT_EQ(serials, (std::set<unsigned>{7, 8, 9, 10}));
    EXPECT_EQ(read_text(dir.file("chips.jsonl.serial")), "11\n");
}

}  // namespace

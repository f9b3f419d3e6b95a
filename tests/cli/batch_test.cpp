// The batch command: the serial number's layouts and options, and whole runs
// of the built lpt1200-sim, judged by the chip files, the log's lines and
// the counter file.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/batch_options.hpp"
#include "support/files.hpp"
#include "support/jsonl_check.hpp"
#include "support/run_sim.hpp"
#include "support/temp_dir.hpp"

namespace {

using bytes = std::vector<uint8_t>;

constexpr size_t FLASH_AT = 12;  // in the AT90S1200's chip file
constexpr size_t EEPROM_AT = FLASH_AT + 1024;

TEST(batch_serial, each_layout_writes_the_number_as_firmware_reads_it)
{
    struct {
        const char* spec;
        uint64_t number;
        bytes expected;
    } cases[] = {
        {"eeprom:0:4", 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {"eeprom:0:4:be", 0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {"eeprom:0:6:ascii", 1234, {'0', '0', '1', '2', '3', '4'}},
        {"eeprom:0:3:bcd", 12345, {0x01, 0x23, 0x45}},
        {"flash:0x10:2:le:7:3", 7, {0x07, 0x00}},
    };
    batch_options_record options;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        std::string error;
        ASSERT_EQ(option_serial(options, c.spec, error), 0) << error;
        EXPECT_EQ(serial_bytes(options.serial, c.number), c.expected);
    }
    EXPECT_FALSE(options.serial.eeprom);
    EXPECT_EQ(options.serial.address, 0x10u);
    EXPECT_EQ(options.serial.start, 7u);
    EXPECT_EQ(options.serial.step, 3u);
}

TEST(batch_serial, a_spec_that_cannot_be_is_refused_with_its_reason)
{
    struct {
        const char* spec;
        const char* reason;
    } cases[] = {
        {"eeprom:0", "it is eeprom|flash:ADDR:BYTES[:le|be|ascii|bcd][:START[:STEP]]"},
        {"sram:0:2", "'sram' is neither eeprom nor flash"},
        {"eeprom:x:2", "the address 'x' is no number"},
        {"eeprom:0:0", "the byte count '0' is no number from 1"},
        {"eeprom:0:9", "at most 8 bytes in this format"},
        {"eeprom:0:2:le:1:0", "its STEP is 0: every chip would get the same number"},
        {"eeprom:0:1:le:256", "its START does not fit in 1 bytes"},
        {"eeprom:0:2:hex", "'hex' is no number from 0"},
        {"eeprom:0:2:1:1:9", "'9' is one field too many"},
    };
    for (const auto& c : cases) {
        batch_options_record options;
        std::string error;
        EXPECT_EQ(option_serial(options, c.spec, error), 1) << c.spec;
        EXPECT_EQ(error, std::string("--serial: '") + c.spec + "': " + c.reason);
    }
}

struct batch_run_test : ::testing::Test {
    temp_dir dir;
    std::string log = dir.file("chips.jsonl");
    bytes flash = bytes{0x0C, 0x94, 0x2A, 0x00, 0x11, 0x22};
    bytes eeprom = bytes{0xA5, 0x5A};

    void SetUp() override
    {
        write_bytes(dir.file("fw.bin"), flash);
        write_bytes(dir.file("ee.bin"), eeprom);
    }
    sim_run batch(const std::vector<std::string>& options)
    {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"--batch-log", log, "batch", "fw.bin", "ee.bin"});
        return run_sim(args, {}, dir.path);
    }
    bytes eeprom_of(const std::string& chip, size_t at, size_t count)
    {
        const bytes file = read_bytes(dir.file(chip));
        return {file.begin() + static_cast<long>(EEPROM_AT + at),
                file.begin() + static_cast<long>(EEPROM_AT + at + count)};
    }
};

TEST_F(batch_run_test, a_good_chip_gets_the_image_the_serial_and_a_log_line)
{
    const sim_run r = batch({"--chip", "one", "--count", "1", "--serial", "eeprom:60:2:be:1000"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\n\tSerial 1000: adr0=60, num=2 ... Ok.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n\tChip 1: PASS, serial 1000\n"), std::string::npos) << r.out;
    EXPECT_EQ(eeprom_of("one", 0, 2), eeprom);
    EXPECT_EQ(eeprom_of("one", 60, 2), (bytes{0x03, 0xE8}));
    const auto lines = jsonl_file_lines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["result"], "pass");
    EXPECT_EQ(lines[0]["serial"], 1000);
    EXPECT_EQ(lines[0]["signature"], "1E 90 01");
    EXPECT_EQ(lines[0]["part"], "at90s1200");
    EXPECT_EQ(lines[0]["port"], "0x378");
    EXPECT_TRUE(lines[0]["failed_step"].is_null());
    EXPECT_EQ(read_text(log + ".serial"), "1001\n");
}

TEST_F(batch_run_test, its_json_lines_are_of_the_schema)
{
    const sim_run r = batch({"--chip", "five", "--format", "jsonl", "--count", "1", "--serial", "eeprom:60:2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(jsonl_problems(r.out, r.status), "");
    EXPECT_NE(r.out.find("\"step\":\"batch-chip\",\"chip_number\":1,\"result\":\"ok\""), std::string::npos) << r.out;
}

// The counter, not START, says where the next run goes on.
TEST_F(batch_run_test, the_next_run_goes_on_from_the_counter_file)
{
    write_text(log + ".serial", "2041\n");
    const sim_run r = batch({"--chip", "two", "--count", "1", "--serial", "eeprom:60:4:ascii:1:2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(eeprom_of("two", 60, 4), (bytes{'2', '0', '4', '1'}));
    EXPECT_EQ(read_text(log + ".serial"), "2043\n");
}

TEST_F(batch_run_test, a_counter_file_that_holds_no_number_touches_no_chip)
{
    write_text(log + ".serial", "twelve\n");
    const sim_run r = batch({"--chip", "three", "--count", "1", "--serial", "eeprom:60:2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(log + ".serial: it holds no serial number alone; nothing was touched; no chip was touched"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Erase chip"), std::string::npos) << r.out;
    EXPECT_EQ(read_text(log + ".serial"), "twelve\n");
}

TEST_F(batch_run_test, a_serial_beyond_the_memory_touches_no_chip)
{
    const sim_run r = batch({"--chip", "four", "--count", "1", "--serial", "eeprom:63:2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--serial: 2 bytes at 63 go beyond the EEPROM's 64 bytes; no chip was touched"),
              std::string::npos)
        << r.err;
}

}  // namespace

namespace {

// A chip of another part fails at its signature and uses no number; Ctrl-C
// while the batch waits for the next chip ends it with the log and the
// counter as that chip left them, and the next good chip gets the number.
TEST_F(batch_run_test, a_failed_chip_uses_no_number_and_ctrl_c_between_chips_keeps_the_records)
{
    const std::vector<std::string> failing = {"--log", "--chip", "t85", "--chip-part", "attiny85",
                                              "--pull-chip-after", "400", "--batch-log", log,
                                              "--serial", "eeprom:60:2:le:500", "batch", "fw.bin"};
    const sim_run r = run_sim_interrupted(failing, SIGINT, "the chip leaves its socket", 1, {}, dir.path);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.out << r.err;
    EXPECT_NE(r.out.find("\n\tChip 1: FAIL at signature\n"), std::string::npos) << r.out;
    auto lines = jsonl_file_lines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["result"], "fail");
    EXPECT_EQ(lines[0]["failed_step"], "signature");
    EXPECT_EQ(lines[0]["signature"], "1E 93 0B");
    EXPECT_TRUE(lines[0]["serial"].is_null());
    EXPECT_NE(lines[0]["reason"].get<std::string>().find("1E 93 0B"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(log + ".serial"));

    const sim_run good = batch({"--chip", "good", "--count", "1", "--serial", "eeprom:60:2:le:500"});
    ASSERT_EQ(good.status, 0) << good.out << good.err;
    EXPECT_EQ(eeprom_of("good", 60, 2), (bytes{0xF4, 0x01}));
    lines = jsonl_file_lines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["serial"], 500);
    EXPECT_EQ(read_text(log + ".serial"), "501\n");
}

}  // namespace

// Intel HEX files in whole runs of lpt1200-sim: which bytes reach the chip
// (only those the file holds, only inside the window), what the lines show,
// files refused before any instruction, and HEX written by rf and re.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/sim_run_test.hpp"

namespace {

using hex_run_test = sim_run_test;

// One record with its checksum, as a toolchain writes it.
std::string record(uint16_t offset, uint8_t type, const bytes& data, const char* end = "\r\n")
{
    bytes all = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(offset >> 8),
                 static_cast<uint8_t>(offset), type};
    all.insert(all.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : all)
        sum += b;
    all.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
    std::string text = ":";
    for (uint8_t b : all) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%.2X", b);
        text += digits;
    }
    return text + end;
}

const std::string END = ":00000001FF\r\n";

bytes counting(size_t size, uint8_t first)
{
    bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(first + i);
    return data;
}

std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

const std::string GAPS = record(2, 0, {0x11, 0x22}) + record(8, 0, {0x33, 0x44}) + END;

// Each case starts from an EEPROM of known bytes, so that a byte written
// where the file holds none shows, even one written as 0xFF.
TEST_F(hex_run_test, only_the_files_bytes_inside_the_window_reach_the_eeprom)
{
    const bytes before = counting(64, 0xA0);
    write_file("before.bin", before);
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> window;
        std::string data_line;
        std::map<unsigned, uint8_t> written;
        std::string err = "";
    } cases[] = {
        {"records with a gap", GAPS, {}, "adr0=2, num=8",
         {{2, 0x11}, {3, 0x22}, {8, 0x33}, {9, 0x44}}},
        {"type 04 and 02 records, lower case, LF line ends",
         lower(record(0, 4, {0, 0}, "\n") + record(0, 2, {0x00, 0x01}, "\n") +
               record(0x20, 0, {0x55, 0xFF}, "\n") + ":00000001FF\n"),
         {}, "adr0=48, num=2", {{48, 0x55}, {49, 0xFF}}},
        {"a window that cuts records",
         record(0, 0, counting(16, 0)) + record(16, 0, counting(16, 16)) + END, {"4", "20"},
         "adr0=4, num=20", [] {
             std::map<unsigned, uint8_t> m;
             for (unsigned a = 4; a < 24; ++a)
                 m[a] = static_cast<uint8_t>(a);
             return m;
         }()},
        {"a window that starts in a gap", GAPS, {"4"}, "adr0=8, num=2", {{8, 0x33}, {9, 0x44}}},
        {"a window inside a gap", GAPS, {"4", "4"}, "adr0=4, num=0", {},
         "lpt1200-sim: data.hex: none of its bytes lies in the window adr0=4, num=4: its own addresses "
         "count, and nothing was sent for it\n"},
        {"a window past the file's bytes", GAPS, {"0x20"}, "adr0=32, num=0", {},
         "lpt1200-sim: data.hex: none of its bytes lies in the window adr0=32, num=32: its own addresses "
         "count, and nothing was sent for it\n"},
        {"no data records", END, {}, "adr0=0, num=0", {}},
        {"a byte order mark, a blank line and spaces first, CR line ends",
         "\xEF\xBB\xBF\r\n  " + record(5, 0, {0x42}, "\r") + ":00000001FF\r", {}, "adr0=5, num=1",
         {{5, 0x42}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        out({"we", "before.bin"});
        write_text("data.hex", c.text);
        std::vector<std::string> words = {"we", "data.hex"};
        words.insert(words.end(), c.window.begin(), c.window.end());
        const sim_run r = run(words);
        EXPECT_EQ(r.out, "\n\tLoad data from file \"data.hex\" ... Ok.\n\tData write: " + c.data_line +
                             " ... Ok.\n");
        EXPECT_EQ(r.err, c.err);
        out({"re", "after.bin"});
        bytes expected = before;
        for (const auto& [address, value] : c.written)
            expected[address] = value;
        EXPECT_EQ(read_file("after.bin"), expected);
    }
}

TEST_F(hex_run_test, a_file_that_cannot_be_used_changes_nothing_on_the_chip)
{
    const bytes before = counting(64, 0xA0);
    write_file("before.bin", before);
    out({"we", "before.bin"});
    const std::string bad_sum = record(0, 0, {0x12, 0x34});
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"sum.hex", bad_sum.substr(0, 13) + "B9\r\n" + END,
         "line 1: checksum 0xB9, the record needs 0xB8"},
        {"end.ihx", record(0, 0, {0x12}), "no end-of-file record"},
        {"big.bin", record(0x3F, 0, {0x01, 0x02}) + END,
         "line 1: data at 0x0040, beyond the memory's last address 0x003F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(c.name, c.text);
        const sim_run r = run({"we", c.name}, {"--log"});
        EXPECT_EQ(r.out, std::string("\n\tLoad data from file \"") + c.name +
                             "\" ... \n\tError: can't read file \"" + c.name + "\"\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("lpt1200-sim: " + std::string(c.name) + ": " + c.reason + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("Write EEPROM"), std::string::npos) << r.err;
    }
    out({"re", "after.bin"});
    EXPECT_EQ(read_file("after.bin"), before);
}

TEST_F(hex_run_test, flash_gets_one_instruction_per_byte_held_and_verifies_only_those)
{
    write_text("gaps.hex", GAPS);
    const sim_run r = run({"wf", "gaps.hex"}, {"--log"});
    EXPECT_EQ(r.out, "\n\tLoad data from file \"gaps.hex\" ... Ok.\n\tData write: adr0=2, num=8 ... Ok.\n");
    EXPECT_EQ(count_of(r.err, "Write Program Memory"), 4u) << r.err;
    EXPECT_EQ(out({"vf", "gaps.hex"}),
              "\n\tLoad data from file \"gaps.hex\" ... Ok.\n\tData verify: adr0=2, num=8 ... Ok.\n");

    write_text("other.hex", record(2, 0, {0x11, 0x21}) + record(8, 0, {0x30, 0x44}) + END);
    const sim_run differ = run({"vf", "other.hex"});
    EXPECT_EQ(differ.out,
              "\n\tLoad data from file \"other.hex\" ... Ok.\n\tData verify: adr0=2, num=8 ... Error.\n");
    EXPECT_EQ(differ.err, "lpt1200-sim: 2 bytes differ, the first at 0x0003: chip 0x22, file 0x21\n");
    EXPECT_EQ(differ.status, 0);
}

TEST_F(hex_run_test, rf_to_a_hex_name_and_back)
{
    bytes image(1024);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    write_file("image.bin", image);
    out({"wf", "image.bin"});
    EXPECT_EQ(out({"rf", "flash.HEX"}),
              "\n\tData read: adr0=0, num=1024 ... Ok.\n\tSave data to file \"flash.HEX\" ... Ok.\n");
    const bytes saved = read_file("flash.HEX");
    const std::string text(saved.begin(), saved.end());
    EXPECT_EQ(count_of(text, "\r\n"), 65u);
    EXPECT_EQ(count_of(text, "\n"), 65u);
    EXPECT_EQ(text.substr(0, 9), ":10000000");
    EXPECT_EQ(text.substr(text.size() - 13), END);

    out({"erase"});
    EXPECT_EQ(out({"wf", "flash.HEX"}),
              "\n\tLoad data from file \"flash.HEX\" ... Ok.\n\tData write: adr0=0, num=1024 ... Ok.\n");
    out({"rf", "back.bin"});
    EXPECT_EQ(read_file("back.bin"), image);

    out({"rf", "part.ihx", "0x100", "20"});
    const bytes part = read_file("part.ihx");
    EXPECT_EQ(std::string(part.begin(), part.end()),
              record(0x100, 0, bytes(image.begin() + 0x100, image.begin() + 0x110)) +
                  record(0x110, 0, bytes(image.begin() + 0x110, image.begin() + 0x114)) + END);
    out({"re", "eeprom.ihex"});
    const bytes eeprom = read_file("eeprom.ihex");
    EXPECT_EQ(count_of(std::string(eeprom.begin(), eeprom.end()), "\r\n"), 5u);
}

// re to .eep writes what we reads from it; rf to S-record names what wf reads.
TEST_F(hex_run_test, re_to_eep_and_rf_to_s_records_read_back)
{
    const bytes eeprom = counting(64, 0x40);
    write_file("eeprom.bin", eeprom);
    out({"we", "eeprom.bin"});
    out({"re", "saved.eep"});
    const bytes saved = read_file("saved.eep");
    EXPECT_EQ(std::string(saved.begin(), saved.end()),
              record(0, 0, bytes(eeprom.begin(), eeprom.begin() + 16)) +
                  record(16, 0, bytes(eeprom.begin() + 16, eeprom.begin() + 32)) +
                  record(32, 0, bytes(eeprom.begin() + 32, eeprom.begin() + 48)) +
                  record(48, 0, bytes(eeprom.begin() + 48, eeprom.end())) + END);
    const bytes flash = counting(1024, 7);
    write_file("flash.bin", flash);
    out({"wf", "flash.bin"});
    for (const char* name : {"saved.srec", "saved.S19", "saved.mot"})
        out({"rf", name});
    out({"erase"});
    EXPECT_EQ(out({"we", "saved.eep"}),
              "\n\tLoad data from file \"saved.eep\" ... Ok.\n\tData write: adr0=0, num=64 ... Ok.\n");
    for (const char* name : {"saved.srec", "saved.S19", "saved.mot"}) {
        const sim_run erased = run({"vf", name}, {"--strict"});
        EXPECT_EQ(erased.out, std::string("\n\tLoad data from file \"") + name +
                                  "\" ... Ok.\n\tData verify: adr0=0, num=1024 ... Error.\n");
        EXPECT_EQ(erased.status, 3);
    }
    EXPECT_EQ(out({"wf", "saved.srec"}),
              "\n\tLoad data from file \"saved.srec\" ... Ok.\n\tData write: adr0=0, num=1024 ... Ok.\n");
    out({"rf", "back.bin"});
    out({"re", "back.eep.bin"});
    EXPECT_EQ(read_file("back.bin"), flash);
    EXPECT_EQ(read_file("back.eep.bin"), eeprom);
}

}  // namespace

// The command lookup, its word count and range checks, and the number syntax.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_table.hpp"
#include "device/parts.hpp"

namespace {

struct parsed {
    cmd_code code;
    std::string file;
    uint32_t adr0;
    uint32_t num;
};

// The request the last parse filled, for the part the words are parsed for.
cmd_request_record request;
const part_row* part = &default_part();

parsed parse(std::vector<std::string> words)
{
    std::vector<char*> pointers;
    for (std::string& w : words)
        pointers.push_back(w.data());
    request = {CMD_SYNTAX_ERROR, NO_MEMORY, nullptr, 0xEEEE, 0xEEEE};
    const cmd_code code = parse_command(pointers, *part, request);
    EXPECT_EQ(request.code, code);
    return {code, request.file_name ? request.file_name : "", request.adr0, request.num};
}

TEST(parse_command, command_words_and_their_abbreviations)
{
    struct {
        std::vector<std::string> words;
        cmd_code code;
    } cases[] = {
        {{}, CMD_SYNTAX_ERROR},
        {{"erase"}, CMD_ERASE_CHIP},
        {{"er"}, CMD_ERASE_CHIP},
        {{"erxyz"}, CMD_ERASE_CHIP},
        {{"e"}, CMD_SYNTAX_ERROR},
        {{"ec"}, CMD_ERASE_CHIP},
        {{"erase", "junk", "1", "2"}, CMD_ERASE_CHIP},
        {{"s"}, CMD_SIGNATURE},
        {{"status"}, CMD_SIGNATURE},
        {{"c"}, CMD_CHECK},
        {{"clear"}, CMD_CHECK},
        {{"rs"}, CMD_RESET},
        {{"rst"}, CMD_RESET},
        {{"r"}, CMD_SYNTAX_ERROR},
        {{"reset"}, CMD_SYNTAX_ERROR},  // matches re, which needs a file
        {{"wf"}, CMD_SYNTAX_ERROR},
        {{"lw"}, CMD_LOCK_WRITE},
        {{"lr"}, CMD_LOCK_READ_WRITE},
        {{"l"}, CMD_SYNTAX_ERROR},
        {{"xyz"}, CMD_SYNTAX_ERROR},
        {{""}, CMD_SYNTAX_ERROR},
        {{"pr", "f.hex"}, CMD_PROGRAM},
        {{"programme", "f.hex", "e.bin", "more"}, CMD_PROGRAM},
        {{"program"}, CMD_SYNTAX_ERROR},  // needs its flash image
        {{"p", "f.hex"}, CMD_SYNTAX_ERROR},
        {{"ba", "f.hex", "e.bin"}, CMD_BATCH},
        {{"batch"}, CMD_SYNTAX_ERROR},  // needs its flash image
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& w : c.words)
            shown += "[" + w + "]";
        EXPECT_EQ(parse(c.words).code, c.code) << shown;
    }
}

TEST(parse_command, files_addresses_and_counts)
{
    struct {
        std::vector<std::string> words;
        parsed expected;
    } cases[] = {
        {{"reset", "out.bin"}, {CMD_READ_EEPROM, "out.bin", 0, 64}},
        {{"wf", "a.bin"}, {CMD_WRITE_FLASH, "a.bin", 0, 1024}},
        {{"wf", "a.bin", "1023"}, {CMD_WRITE_FLASH, "a.bin", 1023, 1}},
        {{"rf", "a.bin", "1000", "100"}, {CMD_READ_FLASH, "a.bin", 1000, 24}},
        {{"rf", "a.bin", "0x100", "0x10"}, {CMD_READ_FLASH, "a.bin", 256, 16}},
        {{"rf", "a.bin", "010"}, {CMD_READ_FLASH, "a.bin", 8, 1016}},
        {{"rf", "a.bin", "08"}, {CMD_READ_FLASH, "a.bin", 0, 1024}},
        {{"rf", "a.bin", "0b101"}, {CMD_READ_FLASH, "a.bin", 5, 1019}},
        {{"ve", "a.bin", "1", "2", "extra"}, {CMD_VERIFY_EEPROM, "a.bin", 1, 2}},
        {{"ee", "10", "0"}, {CMD_ERASE_EEPROM, "", 10, 0}},
        {{"ee", "5", "-1"}, {CMD_ERASE_EEPROM, "", 5, 59}},
        {{"ee", "abc"}, {CMD_ERASE_EEPROM, "", 0, 64}},
        {{"ee", "63"}, {CMD_ERASE_EEPROM, "", 63, 1}},
        {{"ef", "10"}, {CMD_ERASE_EF, "", 10, 54}},  // bounded by the EEPROM, as ee
        {{"ef", "63", "5"}, {CMD_ERASE_EF, "", 63, 1}},
        {{"we", "a.bin", "0", "65536"}, {CMD_WRITE_EEPROM, "a.bin", 0, 64}},  // past 16 bits: cut
        {{"rf", "a.bin", "0", "0x10001"}, {CMD_READ_FLASH, "a.bin", 0, 1024}},
        {{"rf", "a.bin", "1", "99999999999"}, {CMD_READ_FLASH, "a.bin", 1, 1023}},
        {{"ee", "0", "-65535"}, {CMD_ERASE_EEPROM, "", 0, 1}},  // a negative count: its low 16 bits
    };
    for (const auto& c : cases) {
        const parsed p = parse(c.words);
        EXPECT_EQ(p.code, c.expected.code) << c.words[0];
        EXPECT_EQ(p.file, c.expected.file) << c.words[0];
        EXPECT_EQ(p.adr0, c.expected.adr0) << c.words[0];
        EXPECT_EQ(p.num, c.expected.num) << c.words[0];
    }
}

// The fuse words take one byte value, and need a part with that fuse byte.
TEST(parse_command, fuse_words_and_their_values)
{
    struct {
        const char* part;
        std::vector<std::string> words;
        cmd_code code;
        unsigned fuse;
        uint8_t value;
    } cases[] = {
        {"atmega328p", {"fuses"}, CMD_FUSES, FUSE_BYTE_NONE, 0},
        {"atmega328p", {"fu"}, CMD_FUSES, FUSE_BYTE_NONE, 0},
        {"atmega328p", {"f"}, CMD_SYNTAX_ERROR, FUSE_BYTE_NONE, 0},
        {"atmega328p", {"fl", "0x62"}, CMD_WRITE_FUSE, FUSE_LOW, 0x62},
        {"atmega328p", {"fh", "217"}, CMD_WRITE_FUSE, FUSE_HIGH, 217},
        {"atmega328p", {"fx", "0b11111101"}, CMD_WRITE_FUSE, FUSE_EXTENDED, 0xFD},
        {"atmega328p", {"lb", "0xFC"}, CMD_WRITE_LOCK_BYTE, FUSE_BYTE_LOCK, 0xFC},
        {"atmega328p", {"fl"}, CMD_SYNTAX_ERROR, FUSE_LOW, 0},
        {"atmega328p", {"fl", "0x100"}, CMD_SYNTAX_ERROR, FUSE_LOW, 0},
        {"atmega328p", {"fl", "-1"}, CMD_SYNTAX_ERROR, FUSE_LOW, 0},
        {"atmega328p", {"fl", "0x6z"}, CMD_SYNTAX_ERROR, FUSE_LOW, 0},
        {"atmega328p", {"fl", "0x"}, CMD_SYNTAX_ERROR, FUSE_LOW, 0},  // no digit: no 0x00
        {"atmega328p", {"lb", "-"}, CMD_SYNTAX_ERROR, FUSE_BYTE_LOCK, 0},
        {"atmega8", {"fx", "0xFF"}, CMD_NO_FUSES, FUSE_EXTENDED, 0},
        {"atmega8", {"fh", "0xD9"}, CMD_WRITE_FUSE, FUSE_HIGH, 0xD9},
        {"at90s1200", {"fuses"}, CMD_NO_FUSES, FUSE_BYTE_NONE, 0},
        {"at90s1200", {"lb", "0xFC"}, CMD_NO_FUSES, FUSE_BYTE_LOCK, 0},
        {"at90s1200", {"fl"}, CMD_NO_FUSES, FUSE_LOW, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + c.words[0]);
        part = part_by_name(c.part);
        request.value = 0;
        EXPECT_EQ(parse(c.words).code, c.code);
        EXPECT_EQ(request.fuse, c.fuse);
        if (c.code != CMD_SYNTAX_ERROR) {
            EXPECT_EQ(request.value, c.value);
        }
    }
    part = &default_part();
}

TEST(parse_command, addresses_outside_the_region)
{
    const std::vector<std::string> cases[] = {
        {"wf", "a.bin", "1024"}, {"we", "a.bin", "64"}, {"ee", "-1"},
        {"ef", "64"},          {"rf", "a.bin", "0x10000400"}, {"wf", "a.bin", "65536"},
        {"rf", "a.bin", "0x10000"},
    };
    for (const auto& words : cases)
        EXPECT_EQ(parse(words).code, CMD_RANGE_ERROR) << words[0] << " " << words.back();
}

TEST(parse_number, syntax)
{
    struct {
        const char* word;
        int32_t value;
    } cases[] = {
        {"0", 0},
        {"123", 123},
        {"  \t\n\v\f\r42", 42},
        {"+7", 7},
        {"-1", -1},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0x", 0},
        {"0b101", 5},
        {"0B11", 3},
        {"0b2", 0},
        {"010", 8},
        {"08", 0},
        {"0779", 63},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"0x7fffffff", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-0x80000001", INT32_MIN},
        {"0x12345", 0x12345},
        {"1\xB2", 1},  // a byte beyond ASCII ends the number
        {"\xA0" "5", 0},
        {"10x5", 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_number(c.word), c.value) << "\"" << c.word << "\"";
}

TEST(parse_number, tells_where_the_number_stopped)
{
    struct {
        const char* word;
        const char* rest;
    } cases[] = {{"12", ""}, {"0x1Fzz", "zz"}, {" -7,8", ",8"}, {"abc", "abc"}, {"08", "8"}};
    for (const auto& c : cases) {
        const char* end = nullptr;
        parse_number(c.word, &end);
        EXPECT_STREQ(end, c.rest) << c.word;
    }
}

TEST(lower_case, only_ascii_letters_change)
{
    char word[] = "ERase\xC4\xD6_Z@[a";
    lower_case(word);
    EXPECT_STREQ(word, "erase\xC4\xD6_z@[a");
}

TEST(command_word_index, a_port_word_starts_with_a_digit_or_star)
{
    struct {
        const char* first;
        int index;
    } cases[] = {{"2", 2}, {"0x378", 2}, {"*", 2}, {"9", 2}, {"sign", 1}, {"?", 1}, {"-", 1}};
    for (const auto& c : cases) {
        char* argv[] = {const_cast<char*>("prog"), const_cast<char*>(c.first), nullptr};
        EXPECT_EQ(command_word_index(argv), c.index) << c.first;
    }
}

// program's EEPROM image is the word after its flash image, when there is
// one; its row makes the exit status the result's, also when its words are
// too few.
TEST(parse_command, program_takes_an_optional_second_file)
{
    struct {
        std::vector<std::string> words;
        const char* optional;
        bool result_status;
    } cases[] = {
        {{"program", "f.hex"}, nullptr, true},
        {{"program", "f.hex", "e.bin"}, "e.bin", true},
        {{"program"}, nullptr, true},
        {{"wf", "f.hex", "e.bin"}, nullptr, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = c.words;
        std::vector<char*> pointers;
        for (std::string& w : words)
            pointers.push_back(w.data());
        request = {CMD_SYNTAX_ERROR, NO_MEMORY, nullptr, 0, 0};
        parse_command(pointers, default_part(), request);
        EXPECT_EQ(request.optional_file_name ? std::string(request.optional_file_name) : "",
                  c.optional ? c.optional : "")
            << c.words[0];
        EXPECT_EQ(request.result_status, c.result_status) << c.words[0];
    }
}

}  // namespace

// The LPT table from fixture file-system trees: the kernel's base-addr files,
// the BIOS data area behind dev/mem, and which of them counts.
#include "pc/linux/lpt_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace {

std::string base_addr_file(const temp_dir& root, unsigned n)
{
    return root.path + "/proc/sys/dev/parport/parport" + std::to_string(n) + "/base-addr";
}

// A dev/mem image whose BIOS data area holds the four words at 0x408.
std::string memory_image(const std::vector<uint16_t>& words, size_t size = 0x500)
{
    std::string image(size, '\x5A');
    for (size_t i = 0; i < words.size() && 0x408 + 2 * i + 1 < size; ++i) {
        image[0x408 + 2 * i] = static_cast<char>(words[i] & 0xFF);
        image[0x408 + 2 * i + 1] = static_cast<char>(words[i] >> 8);
    }
    return image;
}

TEST(lpt_table, base_addr_text_gives_its_first_decimal_number)
{
    const struct {
        const char* text;
        bool valid;
        uint16_t base;
    } cases[] = {
        {"888\t1912\n", true, 0x378},
        {"888\n", true, 0x378},
        {"  956 0\n", true, 0x3BC},
        {"53248\t53256\n", true, 0xD000},
        {"65535\n", true, 0xFFFF},
        {"0\n", true, 0},
        {"65536\n", false, 0},
        {"99999999999999999999\n", false, 0},
        {"0x378\n", false, 0},
        {"378h\n", false, 0},
        {"-888\n", false, 0},
        {"junk 888\n", false, 0},
        {"\n", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint16_t base = 0x1234;
        EXPECT_EQ(parse_base_addr(c.text, base), c.valid);
        if (c.valid)
            EXPECT_EQ(base, c.base);
        else
            EXPECT_EQ(base, 0x1234);
    }
}

TEST(lpt_table, bios_area_words_are_little_endian)
{
    const uint8_t bytes[BIOS_LPT_BYTES] = {0x78, 0x03, 0x00, 0x00, 0xBC, 0x03};
    EXPECT_EQ(parse_bios_area(bytes), (lpt_table{0x378, 0, 0x3BC, 0}));
}

// What follows LPT3 is the Extended BIOS Data Area's segment (0x9FC0 on a PC
// with 639 KiB of base memory), which must not be offered as LPT4.
TEST(lpt_table, the_word_after_lpt3_is_no_port)
{
    temp_dir root;
    ASSERT_TRUE(
        write_text_making_folders(root.file("dev/mem"), memory_image({0x378, 0, 0, 0x9FC0})));
    EXPECT_EQ(lpt_table_read(root.path), (lpt_table{0x378, 0, 0, 0}));
}

TEST(lpt_table, the_kernels_ports_first_then_the_bios_area_then_nothing)
{
    const struct {
        const char* name;
        std::map<unsigned, std::string> base_addr;  // parport n: the file's text
        bool memory;                                 // a dev/mem with 0x3BC, 0x278 at 0x408
        size_t memory_size;
        lpt_table expected;
    } cases[] = {
        {"one kernel port", {{0, "888\t1912\n"}}, false, 0, {0x378, 0, 0, 0}},
        {"kernel ports with a gap", {{0, "888\n"}, {2, "53248\t53256\n"}}, false, 0,
         {0x378, 0, 0xD000, 0}},
        {"parport4 is beyond LPT4", {{3, "632\n"}, {4, "888\n"}}, true, 0x500,
         {0, 0, 0, 0x278}},
        {"kernel ports win over the BIOS area", {{1, "888\n"}}, true, 0x500, {0, 0x378, 0, 0}},
        {"junk alone counts as no port", {{0, "0x378\n"}}, true, 0x500, {0x3BC, 0x278, 0, 0}},
        {"junk beside a valid port", {{0, "junk\n"}, {1, "632\n"}}, true, 0x500,
         {0, 0x278, 0, 0}},
        {"no kernel port: the BIOS area", {}, true, 0x500, {0x3BC, 0x278, 0, 0}},
        {"a dev/mem too short for the table", {}, true, 0x40C, {0, 0, 0, 0}},
        {"nothing at all", {}, false, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir root;
        for (const auto& [n, text] : c.base_addr)
            ASSERT_TRUE(write_text_making_folders(base_addr_file(root, n), text));
        if (c.memory) {
            const std::string memory = memory_image({0x3BC, 0x278, 0, 0}, c.memory_size);
            ASSERT_TRUE(write_text_making_folders(root.file("dev/mem"), memory));
        }
        EXPECT_EQ(lpt_table_read(root.path), c.expected);
    }
}

TEST(lpt_table, parport_base_reads_one_port)
{
    temp_dir root;
    ASSERT_TRUE(write_text_making_folders(base_addr_file(root, 7), "636\t1660\n"));
    uint16_t base = 0;
    EXPECT_TRUE(parport_base(root.path, 7, base));
    EXPECT_EQ(base, 0x27C);
    EXPECT_FALSE(parport_base(root.path, 6, base));
}

}  // namespace

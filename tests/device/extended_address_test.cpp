// Load Extended Address on the ATmega2560, whose flash is beyond 64K words:
// what the wires carried, and what the chip answered or kept. The ATmega1280
// and 1284P, whose 64K words need no extended byte, get none though their
// chips take the instruction.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "device/memory.hpp"
#include "device/parts.hpp"
#include "device/programming.hpp"
#include "link/time_base.hpp"
#include "support/sim_bench.hpp"

namespace {

// The device layer's context the cases run in.
device_context device;

using instruction = std::array<uint8_t, 4>;
using bytes = std::vector<uint8_t>;

constexpr uint32_t BIG_FLASH = 262144;
constexpr instruction EXTENDED_0 = {0x4D, 0x00, 0x00, 0x00};
constexpr instruction EXTENDED_1 = {0x4D, 0x00, 0x01, 0x00};

struct extended_address_test : ::testing::Test {
    std::unique_ptr<sim_bench> bench;
    size_t entered = 0;  // the instructions of the entry

    void start(const char* part = "atmega2560")
    {
        sim_config config;
        config.chip_part = sim_part_named(part);
        bench = std::make_unique<sim_bench>(config);
        device.link = bench_link();
        device.part = part_by_name(part);
        tb_install();
        ASSERT_EQ(enter_programming(device), ENTRY_OK);
        entered = bench->instructions_sent().size();
    }
    void TearDown() override
    {
        tb_remove();
        device.part = &default_part();
    }
    // What went out since entry.
    std::vector<instruction> sent() const
    {
        const std::vector<instruction> all = bench->instructions_sent();
        return {all.begin() + static_cast<long>(entered), all.end()};
    }
};

TEST_F(extended_address_test, reads_across_the_64k_word_boundary_give_the_byte_once_each)
{
    start();
    ASSERT_EQ(device.part->flash_size(), BIG_FLASH);
    const bytes stored = {0x11, 0x22, 0x33, 0x44};
    std::copy(stored.begin(), stored.end(), bench->state.flash.begin() + 0x1FFFE);
    bytes got(4, 0);
    EXPECT_EQ(read_block(device, got, 0x1FFFE, REGION_FLASH), BLOCK_DATA);
    EXPECT_EQ(got, stored);
    EXPECT_EQ(sent(), (std::vector<instruction>{EXTENDED_0,
                                                {0x20, 0xFF, 0xFF, 0x55},
                                                {0x28, 0xFF, 0xFF, 0x55},
                                                EXTENDED_1,
                                                {0x20, 0x00, 0x00, 0x55},
                                                {0x28, 0x00, 0x00, 0x55}}));
}

// The last page, word 0x1FF80 on: its words loaded by their offset alone,
// the extended byte before Write Program Memory Page.
TEST_F(extended_address_test, a_page_beyond_64k_words_is_written_there)
{
    start();
    bytes page(256);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(i * 3 + 1);
    EXPECT_EQ(write_block(device, page, BIG_FLASH - 256, REGION_FLASH), 0);
    EXPECT_EQ(bytes(bench->state.flash.end() - 256, bench->state.flash.end()), page);
    EXPECT_EQ(bytes(bench->state.flash.begin() + 0x1FF00, bench->state.flash.begin() + 0x20000), bytes(256, 0xFF));
    const std::vector<instruction> out = sent();
    ASSERT_GE(out.size(), 258u);
    EXPECT_EQ(out[0], (instruction{0x40, 0xFF, 0x80, 0x01}));
    EXPECT_EQ(out[255], (instruction{0x48, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(out[256], EXTENDED_1);
    EXPECT_EQ(out[257], (instruction{0x4C, 0xFF, 0x80, 0x00}));
}

// A new entry may have reset what the chip held: the byte goes again.
TEST_F(extended_address_test, entry_again_gives_the_byte_again)
{
    start();
    uint8_t byte = 0;
    EXPECT_EQ(read_byte(device, 0x20000, byte, REGION_FLASH), 0);
    EXPECT_EQ(read_byte(device, 0x20002, byte, REGION_FLASH), 0);
    EXPECT_EQ(programming_enable(device), 0);
    EXPECT_EQ(read_byte(device, 0x20000, byte, REGION_FLASH), 0);
    std::vector<instruction> out = sent();
    ASSERT_EQ(out.size(), 6u);
    // Programming Enable's bytes 2 and 3 are the frame's as it was.
    EXPECT_EQ(out[3][0], 0xAC);
    EXPECT_EQ(out[3][1], 0x53);
    out.erase(out.begin() + 3);
    EXPECT_EQ(out, (std::vector<instruction>{EXTENDED_1,
                                             {0x20, 0x00, 0x00, 0x55},
                                             {0x20, 0x00, 0x01, 0x55},
                                             EXTENDED_1,
                                             {0x20, 0x00, 0x00, 0x55}}));
}

TEST_F(extended_address_test, a_flash_of_64k_words_gets_none)
{
    for (const char* part : {"atmega1280", "atmega1284p"}) {
        SCOPED_TRACE(part);
        start(part);
        bench->state.flash[0x1FFFF] = 0x5C;
        uint8_t byte = 0;
        EXPECT_EQ(read_byte(device, 0x1FFFF, byte, REGION_FLASH), 0);
        EXPECT_EQ(byte, 0x5C);
        EXPECT_EQ(sent(), (std::vector<instruction>{{0x28, 0xFF, 0xFF, 0x55}}));
        tb_remove();
    }
}

}  // namespace

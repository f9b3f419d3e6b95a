// What a paged part's writes put on the wires and what the chip made of
// them: EEPROM pages on the ATmega328P (each byte loaded, one write a page,
// RDY/BSY first asked late in the cycle), EEPROM bytes on a part without
// pages, and Chip Erase polled or waited out with no second entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "device/memory.hpp"
#include "device/parts.hpp"
#include "device/polling.hpp"
#include "device/programming.hpp"
#include "device/waits.hpp"
#include "link/time_base.hpp"
#include "support/sim_bench.hpp"

namespace {

// The device layer's context the cases run in.
device_context device;

using instruction = std::array<uint8_t, 4>;
using bytes = std::vector<uint8_t>;

constexpr uint8_t POLL = 0xF0;
constexpr instruction ERASE = {0xAC, 0x80, 0x00, 0x00};
constexpr uint64_t NS_PER_US = 1000;

struct paged_writes_test : ::testing::Test {
    std::unique_ptr<sim_bench> bench;
    size_t entered = 0;       // the chip's instructions of the entry
    size_t entered_wire = 0;  // the same on the wires

    void start(const char* part)
    {
        sim_config config;
        config.chip_part = sim_part_named(part);
        bench = std::make_unique<sim_bench>(config);
        device = device_context{};
        device.part = part_by_name(part);
        device.link = bench_link();
        device_waits_for_supply(device, 5000);
        tb_install();
        ASSERT_EQ(enter_programming(device), ENTRY_OK);
        entered = bench->pc->chip()->instructions().size();
        entered_wire = bench->instructions_sent().size();
    }
    void TearDown() override
    {
        tb_remove();
        device.part = &default_part();
        device_waits_for_supply(device, 5000);
    }
    // What the chip took since entry, every one carried out.
    std::vector<chip_instruction> taken() const
    {
        const std::vector<chip_instruction>& all = bench->pc->chip()->instructions();
        std::vector<chip_instruction> since(all.begin() + static_cast<long>(entered), all.end());
        for (const chip_instruction& i : since)
            EXPECT_TRUE(i.carried_out) << std::hex << int{i.bytes[0]} << " " << int{i.bytes[2]};
        return since;
    }
    // What the wires carried since entry but the polls, the chip having
    // carried out every instruction.
    std::vector<instruction> sent_but_polls() const
    {
        EXPECT_FALSE(taken().empty());
        const std::vector<instruction> all = bench->instructions_sent();
        std::vector<instruction> out;
        std::copy_if(all.begin() + static_cast<long>(entered_wire), all.end(), std::back_inserter(out),
                     [](const instruction& i) { return i[0] != POLL; });
        return out;
    }
    bool log_has(const char* text) const
    {
        const std::vector<std::string>& lines = bench->log.lines();
        return std::any_of(lines.begin(), lines.end(),
                           [text](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

// Addresses 6 to 15 over three pages: 0xFF (erased already) and a byte not
// wanted are not loaded, and a page is written from its first address.
TEST_F(paged_writes_test, program_loads_each_eeprom_byte_and_writes_once_a_page)
{
    start("atmega328p");
    const bytes source = {0x11, 0x22, 0x33, 0xFF, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA};
    const bool wanted[] = {true, true, true, true, true, false, true, true, true, true};
    bytes read_back(source.size(), 0);
    const polled_range r = write_polled_range(device, source, wanted, 6, REGION_EEPROM, read_back);
    EXPECT_EQ(r.status, POLL_WRITTEN);
    EXPECT_EQ(sent_but_polls(), (std::vector<instruction>{
                                     {0xC1, 0x00, 0x02, 0x11},
                                     {0xC1, 0x00, 0x03, 0x22},
                                     {0xC2, 0x00, 0x04, 0x00},
                                     {0xA0, 0x00, 0x06, 0x55},
                                     {0xA0, 0x00, 0x07, 0x55},
                                     {0xC1, 0x00, 0x00, 0x33},
                                     {0xC1, 0x00, 0x02, 0x55},
                                     {0xC2, 0x00, 0x08, 0x00},
                                     {0xA0, 0x00, 0x08, 0x55},
                                     {0xA0, 0x00, 0x0A, 0x55},
                                     {0xC1, 0x00, 0x00, 0x77},
                                     {0xC1, 0x00, 0x01, 0x88},
                                     {0xC1, 0x00, 0x02, 0x99},
                                     {0xC1, 0x00, 0x03, 0xAA},
                                     {0xC2, 0x00, 0x0C, 0x00},
                                     {0xA0, 0x00, 0x0C, 0x55},
                                     {0xA0, 0x00, 0x0D, 0x55},
                                     {0xA0, 0x00, 0x0E, 0x55},
                                     {0xA0, 0x00, 0x0F, 0x55},
                                 }));
    const bytes expected = {0x11, 0x22, 0x33, 0xFF, 0x55, 0xFF, 0x77, 0x88, 0x99, 0xAA};
    EXPECT_EQ(bytes(bench->state.eeprom.begin() + 6, bench->state.eeprom.begin() + 16), expected);
    EXPECT_EQ(bytes({read_back[0], read_back[1], read_back[2], read_back[4], read_back[6]}),
              bytes({0x11, 0x22, 0x33, 0x55, 0x77}));
    EXPECT_FALSE(log_has("timing violation"));
}

// Each page write is polled from three quarters of t_WD_EEPROM on, until
// the one poll that finds the chip ready.
TEST_F(paged_writes_test, an_eeprom_page_is_polled_late_in_its_cycle_until_ready)
{
    start("atmega328p");
    const bytes source = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(write_block(device, source, 0, REGION_EEPROM), 0);
    const std::vector<chip_instruction> all = taken();
    unsigned writes = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].bytes[0] != 0xC2)
            continue;
        ++writes;
        ASSERT_LT(i + 1, all.size());
        EXPECT_EQ(all[i + 1].bytes[0], POLL);
        EXPECT_GE(all[i + 1].time_ns - all[i].time_ns, 3600 * NS_PER_US * 3 / 4);
        size_t last = i + 1;
        while (last + 1 < all.size() && all[last + 1].bytes[0] == POLL)
            ++last;
        EXPECT_GE(all[last].time_ns - all[i].time_ns, 3600 * NS_PER_US);
    }
    EXPECT_EQ(writes, 2u);
    EXPECT_EQ(bytes(bench->state.eeprom.begin(), bench->state.eeprom.begin() + 8), source);
    EXPECT_FALSE(log_has("timing violation"));
}

// The block writes (we, ee) load every byte of the range, none beyond it:
// the page's other bytes keep what they held.
TEST_F(paged_writes_test, a_block_write_alters_only_the_bytes_of_its_range)
{
    start("atmega328p");
    std::fill(bench->state.eeprom.begin(), bench->state.eeprom.begin() + 8, 0x5A);
    ASSERT_EQ(fill_block(device, 0xFF, 3, 2, REGION_EEPROM), 0);
    EXPECT_EQ(sent_but_polls(), (std::vector<instruction>{
                                     {0xC1, 0x00, 0x03, 0xFF},
                                     {0xC2, 0x00, 0x00, 0x00},
                                     {0xC1, 0x00, 0x00, 0xFF},
                                     {0xC2, 0x00, 0x04, 0x00},
                                 }));
    EXPECT_EQ(bytes(bench->state.eeprom.begin(), bench->state.eeprom.begin() + 8),
              bytes({0x5A, 0x5A, 0x5A, 0xFF, 0xFF, 0x5A, 0x5A, 0x5A}));
}

TEST_F(paged_writes_test, a_part_without_eeprom_pages_writes_a_byte_at_a_time)
{
    start("attiny85");
    ASSERT_EQ(write_block(device, bytes{0x12, 0x34}, 6, REGION_EEPROM), 0);
    EXPECT_EQ(sent_but_polls(), (std::vector<instruction>{{0xC0, 0x00, 0x06, 0x12}, {0xC0, 0x00, 0x07, 0x34}}));
    EXPECT_EQ(bench->state.eeprom[7], 0x34);
}

// A paged part's erase ends by itself: RDY/BSY polled where the part has it,
// else its time waited out; RESET stays low and nothing enters again, and
// the chip takes the next instruction as an erased chip.
TEST_F(paged_writes_test, program_erase_polls_or_waits_and_does_not_enter_again)
{
    for (const char* part : {"atmega328p", "atmega8"}) {
        SCOPED_TRACE(part);
        start(part);
        bench->state.flash[0] = 0x00;
        const size_t data_writes = bench->writes_to(0x378).size();
        ASSERT_EQ(erase_for_writing(device), 0);
        uint8_t byte = 0;
        ASSERT_EQ(read_byte(device, 0, byte, REGION_FLASH), 0);
        EXPECT_EQ(byte, 0xFF);
        EXPECT_EQ(bench->writes_to(0x378).size(), data_writes);
        const std::vector<chip_instruction> all = taken();
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all.front().bytes, ERASE);
        const auto polls = std::count_if(all.begin(), all.end(), [](const chip_instruction& i) { return i.bytes[0] == POLL; });
        EXPECT_EQ(polls != 0, device.part->paging->polls_ready);
        EXPECT_EQ(all.size(), static_cast<size_t>(polls) + 2);
        EXPECT_GE(all.back().time_ns - all.front().time_ns, 9000 * NS_PER_US);
        EXPECT_FALSE(log_has("leave programming mode"));
        EXPECT_FALSE(log_has("timing violation"));
        tb_remove();
    }
    tb_install();
}

}  // namespace

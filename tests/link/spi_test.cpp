// The serial transfer: the bits on the wires, the sampling of MISO, the
// clock's read-back and its time-out.
#include <gtest/gtest.h>

#include "link/cables.hpp"
#include "link/port_lines.hpp"
#include "link/spi.hpp"
#include "support/script_pc.hpp"
#include "support/sim_bench.hpp"

namespace {

// The link the cases drive the adapter through.
link_context link;

// Zeros out, the chip's answer back.
isp_frame_record frame{};

struct spi_sim_test : ::testing::Test {
    sim_bench bench;
    void SetUp() override
    {
        link = bench_link();
        tb_install();
        // The lines as programming mode leaves them: SCK low, the rest high.
        ctrl_lines(link, default_cable().sck.bit, OP_CLEAR);
        ctrl_lines(link, default_cable().mosi.bit | default_cable().miso.bit | lpt_pin_at(17).bit, OP_SET);
    }
    void TearDown() override { tb_remove(); }
};

TEST_F(spi_sim_test, no_bits_touch_no_line)
{
    const size_t before = bench.pc->accesses().size();
    EXPECT_EQ(spi_transfer(link, frame.tx, frame.rx, 0), 0);
    EXPECT_EQ(bench.pc->accesses().size(), before);
}

TEST_F(spi_sim_test, bits_go_out_msb_first_by_default_and_lsb_first_when_cleared)
{
    const uint8_t tx[2] = {0xA5, 0x0F};
    struct {
        uint16_t msb_first;
        uint8_t first, second;
    } cases[] = {{1, 0xA5, 0x0F}, {0, 0xA5, 0xF0}, {2, 0xA5, 0xF0}};
    // 0xA5 reads the same both ways round; 0x0F shows the order.
    for (const auto& c : cases) {
        link.spi.msb_first = c.msb_first;
        const size_t before = bench.wire_bytes().size();
        ASSERT_EQ(spi_transfer(link, tx, {}, 16), 0);
        const std::vector<wire_byte> bytes = bench.wire_bytes();
        ASSERT_EQ(bytes.size(), before + 2);
        EXPECT_EQ(bytes[before].mosi, c.first);
        EXPECT_EQ(bytes[before + 1].mosi, c.second) << "msb_first " << c.msb_first;
    }
}

TEST_F(spi_sim_test, without_tx_mosi_is_left_alone_and_miso_still_sampled)
{
    const size_t before = bench.pc->accesses().size();
    ASSERT_EQ(spi_transfer(link, {}, {}, 1), 0);
    const auto& accesses = bench.pc->accesses();
    std::vector<port_access> bit(accesses.begin() + static_cast<long>(before), accesses.end());
    // read_miso's three reads come first: no write before the SCK rise.
    ASSERT_GE(bit.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(bit[static_cast<size_t>(i)].write);
    EXPECT_TRUE(bit[3].write);
    EXPECT_EQ(bit[3].value ^ LPT_CONTROL_INVERTED, default_cable().mosi.bit | default_cable().miso.bit | lpt_pin_at(17).bit | default_cable().sck.bit);
}

TEST_F(spi_sim_test, each_bit_costs_the_minimum_of_port_accesses)
{
    const size_t before = bench.pc->accesses().size();
    ASSERT_EQ(spi_transfer(link, frame.tx, frame.rx, 8), 0);
    // MOSI 2, MISO 3, SCK up 2, deadline 3, read-back 1, SCK down 2.
    EXPECT_EQ(bench.pc->accesses().size() - before, 8u * 13u);
}

// From the port's writes: every SCK phase, high and low, between the first
// edge and the last, lasts at least the delay asked for.
TEST_F(spi_sim_test, an_sck_delay_holds_every_phase_of_the_clock_at_least_that_long)
{
    constexpr uint64_t DELAY_US = 100;
    spi_sck_delay(link, ticks_for_us(DELAY_US));
    const size_t before = bench.pc->accesses().size();
    ASSERT_EQ(spi_transfer(link, frame.tx, frame.rx, 8), 0);
    const auto& accesses = bench.pc->accesses();
    std::vector<uint64_t> edges;
    bool sck = false;
    for (size_t i = before; i < accesses.size(); ++i) {
        const port_access& a = accesses[i];
        const bool high = ((a.value ^ LPT_CONTROL_INVERTED) & default_cable().sck.bit) != 0;
        if (a.write && a.address == 0x37A && high != sck) {
            edges.push_back(a.time_ns);
            sck = high;
        }
    }
    ASSERT_EQ(edges.size(), 16u);
    for (size_t i = 1; i < edges.size(); ++i)
        EXPECT_GE(edges[i] - edges[i - 1], DELAY_US * 1000) << "phase " << i;
}

TEST(spi_settings, an_sck_delay_raises_the_three_waits_and_lowers_none)
{
    spi_defaults(link);
    link.spi.delay_after_fall = 500;
    spi_sck_delay(link, 200);
    EXPECT_EQ(link.spi.delay_before_rise, 200u);
    EXPECT_EQ(link.spi.delay_after_rise, 200u);
    EXPECT_EQ(link.spi.delay_after_fall, 500u);
    EXPECT_EQ(link.spi.clock_timeout, TICKS_200MS);
    spi_defaults(link);
}

TEST(spi_no_port, the_first_bit_times_out_after_200_ms)
{
    sim_config config;
    config.bios[0] = 0;  // nothing at 0x378: SCK never reads back
    sim_bench bench(config);
    link = bench_link();
    tb_install();
    const uint64_t start = bench.ticks_now();
    EXPECT_EQ(spi_transfer(link, frame.tx, frame.rx, 32), 1);
    const uint64_t elapsed = bench.ticks_now() - start;
    EXPECT_GE(elapsed, TICKS_200MS);
    EXPECT_LT(elapsed, TICKS_200MS + 30u);
    // Given up at the first bit: SCK raised once, never lowered.
    EXPECT_EQ(bench.writes_to(0x37A).size(), 2u);
    tb_remove();
}

// MISO sequences need exact register values: a scripted PC.
struct spi_script_test : ::testing::Test {
    script_pc pc;
    void SetUp() override
    {
        pc_install(&pc);
        link = bench_link();
    }
    void TearDown() override { pc_install(nullptr); }
    void control_reads(std::initializer_list<int> miso_levels)
    {
        for (int level : miso_levels)
            pc.reads[0x37A].push_back(static_cast<uint8_t>((level ? default_cable().miso.bit : 0) ^ LPT_CONTROL_INVERTED));
    }
};

TEST_F(spi_script_test, read_miso_needs_three_equal_reads_in_a_row)
{
    struct {
        std::initializer_list<int> levels;
        int result;
        size_t reads;
    } cases[] = {
        {{1, 0, 1, 1, 1}, 1, 5},
        {{0, 0, 0}, 0, 3},
        {{1, 1, 1}, 1, 3},
        {{0, 1, 0, 0, 1, 1, 1}, 1, 7},
    };
    for (const auto& c : cases) {
        pc.log.clear();
        pc.reads.clear();
        control_reads(c.levels);
        EXPECT_EQ(read_miso(link), c.result);
        EXPECT_EQ(pc.log.size(), c.reads);
    }
}

TEST_F(spi_script_test, late_sample_stores_the_level_after_the_fall)
{
    // Reads: MOSI read-back, early sample x3, SCK read-back, SCK check,
    // SCK-down read-back, late sample x3.
    const uint8_t sck_high = static_cast<uint8_t>((default_cable().sck.bit | default_cable().miso.bit) ^ LPT_CONTROL_INVERTED);
    for (const uint16_t late : {uint16_t{0}, uint16_t{1}}) {
        pc.reads.clear();
        link.spi.late_sample = late;
        control_reads({1, 1, 1, 1});
        pc.reads[0x37A].push_back(sck_high);
        pc.reads[0x37A].push_back(sck_high);
        control_reads({0, 0, 0, 0});
        const uint8_t tx[1] = {0x80};
        uint8_t rx[1] = {0x00};
        pc.fallback = static_cast<uint8_t>(default_cable().sck.bit ^ LPT_CONTROL_INVERTED);  // the timer reads
        ASSERT_EQ(spi_transfer(link, tx, rx, 1), 0);
        EXPECT_EQ(rx[0], late ? 0x00 : 0x80) << "late_sample " << late;
    }
}

}  // namespace

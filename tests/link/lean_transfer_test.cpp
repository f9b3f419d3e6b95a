// The lean transfer on the default cable: the port accesses a bit costs for
// each phase length, every SCK phase at least that long (the last low phase
// too), --sck-delay counted as the phase all told, the bits on the wires,
// MISO sampled last before each rise, and a short on SCK caught.
#include <gtest/gtest.h>

#include <vector>

#include "link/cables.hpp"
#include "link/lean_transfer.hpp"
#include "link/port_lines.hpp"
#include "link/spi.hpp"
#include "support/script_pc.hpp"
#include "support/sim_bench.hpp"

namespace {

// The link the cases drive the adapter through.
link_context link;

// Zeros out, the chip's answer back.
isp_frame_record frame{};

constexpr uint16_t CTRL = 0x37A;

bool sck_in(const port_access& a) { return ((a.value ^ LPT_CONTROL_INVERTED) & default_cable().sck.bit) != 0; }

struct lean_sim_test : ::testing::Test {
    sim_config config;
    std::unique_ptr<sim_bench> bench;

    void start(uint32_t phase_ns)
    {
        bench = std::make_unique<sim_bench>(config);
        link = bench_link();
        tb_install();
        // The lines as programming mode leaves them: SCK low, the rest high.
        ctrl_lines(link, default_cable().sck.bit, OP_CLEAR);
        ctrl_lines(link, default_cable().mosi.bit | default_cable().miso.bit | lpt_pin_at(17).bit, OP_SET);
        spi_lean_use(link, phase_ns);
    }
    void TearDown() override
    {
        spi_lean_delay(link, 0);
        spi_exact_use(link);
        tb_remove();
    }
    std::vector<port_access> since(size_t from) const
    {
        const auto& all = bench->pc->accesses();
        return {all.begin() + static_cast<long>(from), all.end()};
    }
    // The times at which the control register's writes changed SCK.
    static std::vector<uint64_t> sck_edges(const std::vector<port_access>& accesses)
    {
        std::vector<uint64_t> edges;
        bool sck = false;
        for (const port_access& a : accesses)
            if (a.write && a.address == CTRL && sck_in(a) != sck) {
                edges.push_back(a.time_ns);
                sck = !sck;
            }
        return edges;
    }
};

// The phase asked against a 1 us access: rise, fall and the sample at the
// least, then whole accesses up to the phase in each half of the bit (a
// phase within the measurement's error of whole accesses, 1/128, is taken
// as that many).
TEST_F(lean_sim_test, a_bit_costs_the_fewest_accesses_that_hold_each_phase)
{
    const struct {
        uint32_t phase_ns;
        uint64_t accesses_per_bit;
    } cases[] = {{500, 3}, {1000, 3}, {1020, 4}, {2100, 6}, {3000, 6}, {4400, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase_ns);
        start(c.phase_ns);
        const size_t before = bench->pc->accesses().size();
        const uint8_t tx[2] = {0x5A, 0xC3};
        uint8_t rx[2] = {};
        ASSERT_EQ(spi_transfer(link, tx, rx, 16), 0);
        const std::vector<port_access> bit_accesses = since(before);
        const std::vector<uint64_t> edges = sck_edges(bit_accesses);
        ASSERT_EQ(edges.size(), 32u);
        // Rise to rise: one bit each, 1 us an access.
        EXPECT_EQ((edges[30] - edges[0]) / 1000, 15 * c.accesses_per_bit);
        const uint64_t least = std::max<uint64_t>(c.phase_ns - c.phase_ns / 128, 1000);
        for (size_t i = 1; i < edges.size(); ++i)
            EXPECT_GE(edges[i] - edges[i - 1], least) << "phase " << i;
        // The low phase after the last fall is whole before anything else may raise SCK.
        EXPECT_GE(bench->pc->now_ns() - edges.back(), least);
    }
}

TEST_F(lean_sim_test, an_sck_delay_is_each_phase_all_told)
{
    start(1000);
    for (const uint32_t us : {3u, 1u, 12u}) {
        SCOPED_TRACE(us);
        spi_lean_delay(link, us);
        const size_t before = bench->pc->accesses().size();
        ASSERT_EQ(spi_transfer(link, frame.tx, frame.rx, 8), 0);
        const std::vector<uint64_t> edges = sck_edges(since(before));
        ASSERT_EQ(edges.size(), 16u);
        for (size_t i = 1; i < edges.size(); ++i) {
            EXPECT_GE(edges[i] - edges[i - 1], us * 1000 - us * 1000 / 128) << "phase " << i;
            EXPECT_LT(edges[i] - edges[i - 1], std::max(us, 2u) * 1000 + 1000) << "phase " << i;
        }
    }
}

TEST_F(lean_sim_test, bits_go_out_in_the_order_asked_and_mosi_changes_with_the_fall)
{
    start(1000);
    const uint8_t tx[2] = {0xA5, 0x0F};
    for (const auto& c : {std::pair<uint16_t, uint8_t>{1, 0x0F}, std::pair<uint16_t, uint8_t>{0, 0xF0}}) {
        link.spi.msb_first = c.first;
        const size_t before = bench->wire_bytes().size();
        ASSERT_EQ(spi_transfer(link, tx, {}, 16), 0);
        const std::vector<wire_byte> bytes = bench->wire_bytes();
        ASSERT_EQ(bytes.size(), before + 2);
        EXPECT_EQ(bytes[before].mosi, 0xA5);
        EXPECT_EQ(bytes[before + 1].mosi, c.second) << "msb_first " << c.first;
    }
    link.spi.msb_first = 1;
    // No write changes MOSI while SCK is high.
    const size_t before = bench->pc->accesses().size();
    ASSERT_EQ(spi_transfer(link, tx, {}, 16), 0);
    uint8_t last = 0;
    for (const port_access& a : since(before)) {
        if (!a.write || a.address != CTRL)
            continue;
        const bool mosi_changed = ((a.value ^ last) & default_cable().mosi.bit) != 0;
        EXPECT_FALSE(mosi_changed && sck_in(a)) << "at " << a.time_ns;
        last = a.value;
    }
}

TEST_F(lean_sim_test, a_short_on_sck_fails_the_transfer_and_leaves_sck_high)
{
    for (const uint32_t phase_ns : {1000u, 3000u}) {
        SCOPED_TRACE(phase_ns);
        config.short_sck_after = 5;
        start(phase_ns);
        EXPECT_EQ(spi_transfer(link, frame.tx, frame.rx, 32), 1);
        EXPECT_TRUE(sck_in({0, CTRL, bench->writes_to(CTRL).back(), true}));
    }
}

// MISO sequences need exact register values: a scripted PC, the access's
// time set rather than measured.
struct lean_script_test : ::testing::Test {
    script_pc pc;
    void SetUp() override
    {
        pc_install(&pc);
        link = bench_link();
        link.lean = {true, 1000, 0, 1000000, 1};
    }
    void TearDown() override
    {
        link.lean = {false, 0, 0, 0, 1};
        pc_install(nullptr);
    }
    static uint8_t control(bool sck, bool miso)
    {
        const unsigned pins = (sck ? default_cable().sck.bit : 0u) | (miso ? default_cable().miso.bit : 0u);
        return static_cast<uint8_t>(pins ^ LPT_CONTROL_INVERTED);
    }
};

TEST_F(lean_script_test, miso_is_read_once_a_bit_while_sck_is_low_and_sck_once_at_the_end)
{
    const bool levels[8] = {true, false, true, true, false, false, true, false};
    for (bool level : levels)
        pc.reads[0x37A].push_back(control(false, level));
    pc.reads[0x37A].push_back(control(true, false));
    uint8_t rx[1] = {0x00};
    ASSERT_EQ(spi_transfer(link, {}, rx, 8), 0);
    EXPECT_EQ(rx[0], 0xB2);
    EXPECT_EQ(pc.count(0x37A, false), 9u);
    EXPECT_EQ(pc.count(0x37A, true), 16u);
}

}  // namespace

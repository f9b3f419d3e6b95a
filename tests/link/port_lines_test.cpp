// The line operations: shadows, the port's inversion and the read-back.
#include <gtest/gtest.h>

#include "link/cables.hpp"
#include "link/port_lines.hpp"
#include "support/script_pc.hpp"
#include "support/sim_bench.hpp"

namespace {

// The link the cases drive the adapter through.
link_context link;

struct port_lines_test : ::testing::Test {
    script_pc pc;
    void SetUp() override
    {
        pc_install(&pc);
        link = bench_link();
    }
    void TearDown() override { pc_install(nullptr); }
    std::vector<uint8_t> writes(uint16_t address) const
    {
        std::vector<uint8_t> values;
        for (const script_access& a : pc.log)
            if (a.write && a.address == address)
                values.push_back(a.value);
        return values;
    }
};

TEST_F(port_lines_test, control_writes_go_through_the_inversion)
{
    ctrl_lines(link, default_cable().sck.bit, OP_CLEAR);
    ctrl_lines(link, 0x0E, OP_SET);
    ctrl_lines(link, 0x0F, OP_SET);
    EXPECT_EQ(writes(0x37A), (std::vector<uint8_t>{0x0B, 0x05, 0x04}));
}

TEST_F(port_lines_test, every_call_writes_then_reads_the_control_register_once)
{
    ctrl_lines(link, default_cable().mosi.bit, OP_TOGGLE);
    ASSERT_EQ(pc.log.size(), 2u);
    EXPECT_TRUE(pc.log[0].write);
    EXPECT_FALSE(pc.log[1].write);
    EXPECT_EQ(pc.log[1].address, 0x37A);
}

TEST_F(port_lines_test, a_register_that_reads_ff_shows_only_miso_high)
{
    pc.fallback = 0xFF;
    EXPECT_EQ(ctrl_lines(link, default_cable().sck.bit, OP_SET), 0xF4u);
}

TEST_F(port_lines_test, data_lines_change_only_the_masked_bits)
{
    data_lines(link, 0xF1, 0xFF);
    data_lines(link, 0, default_cable().reset.bit);
    data_lines(link, 0x01, default_cable().reset.bit);
    data_lines(link, 0, 0x10);
    EXPECT_EQ(writes(0x378), (std::vector<uint8_t>{0xF1, 0xF0, 0xF1, 0xE1}));
}

TEST(bit_op, table)
{
    struct {
        uint8_t byte;
        unsigned mask;
        unsigned op;
        uint8_t after;
        unsigned result;
    } cases[] = {
        {0x00, 0x01, OP_SET, 0x01, 0x01},
        {0xFF, 0x81, OP_CLEAR, 0x7E, 0x00},
        {0xA5, 0x0F, OP_TOGGLE, 0xAA, 0x0A},
        {0xA5, 0xF0, 3, 0xA5, 0xA0},   // an unknown op changes nothing
        {0x00, 0x1FF, OP_SET, 0xFF, 0xFF},  // only the mask's low 8 bits count
    };
    for (const auto& c : cases) {
        uint8_t byte = c.byte;
        EXPECT_EQ(bit_op(byte, c.mask, c.op), c.result);
        EXPECT_EQ(byte, c.after);
    }
    uint8_t byte = 0x5A;
    bit_op(byte, 0x3C, OP_TOGGLE);
    bit_op(byte, 0x3C, OP_TOGGLE);
    EXPECT_EQ(byte, 0x5A);
}

}  // namespace

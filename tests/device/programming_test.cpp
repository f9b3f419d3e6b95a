// Entry into programming mode and the end-of-run sequence, as the port's
// registers, the wires and the chip saw them.
#include <gtest/gtest.h>

#include "device/device_trace.hpp"
#include "device/parts.hpp"
#include "device/programming.hpp"
#include "device/waits.hpp"
#include "link/spi.hpp"
#include "support/sim_bench.hpp"

namespace {

// The device layer's context the cases run in.
device_context device;

constexpr uint16_t DATA = 0x378;
constexpr uint16_t CTRL = 0x37A;

struct programming_test : ::testing::Test {
    std::unique_ptr<sim_bench> bench;
    void start(const sim_config& config = sim_config{})
    {
        bench = std::make_unique<sim_bench>(config);
        device.link = bench_link();
        tb_install();
    }
    void TearDown() override { tb_remove(); }

    // When the data register was last written with `value`.
    uint64_t data_write_time(uint8_t value) const
    {
        uint64_t when = 0;
        for (const port_access& a : bench->pc->accesses())
            if (a.write && a.address == DATA && a.value == value)
                when = a.time_ns;
        return when;
    }
};

TEST_F(programming_test, entry_raises_the_lines_resets_and_sends_programming_enable)
{
    start();
    ASSERT_EQ(enter_programming(device), 0);
    const std::vector<uint8_t> ctrl = bench->writes_to(CTRL);
    ASSERT_GE(ctrl.size(), 2u);
    EXPECT_EQ(ctrl[0], 0x0B);
    EXPECT_EQ(ctrl[1], 0x05);
    EXPECT_EQ(bench->writes_to(DATA), (std::vector<uint8_t>{0xF1, 0xF0}));
    const auto sent = bench->instructions_sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::array<uint8_t, 4>{0xAC, 0x53, 0x00, 0x00}));
    ASSERT_EQ(bench->pc->chip()->instructions().size(), 1u);
    EXPECT_TRUE(bench->pc->chip()->instructions()[0].carried_out);
}

TEST_F(programming_test, entry_holds_reset_high_then_low_100_ms_each_and_waits_20_ms)
{
    start();
    ASSERT_EQ(enter_programming(device), 0);
    const uint64_t raised = data_write_time(0xF1);
    const uint64_t lowered = data_write_time(0xF0);
    const uint64_t enable_done = bench->wire_bytes().back().time_ns;
    EXPECT_GE(ns_to_ticks(lowered - raised), TICKS_100MS);
    EXPECT_LT(ns_to_ticks(lowered - raised), TICKS_100MS + 20u);
    EXPECT_GE(ns_to_ticks(bench->wire_bytes().front().time_ns - lowered), TICKS_100MS);
    EXPECT_GE(ns_to_ticks(bench->pc->now_ns() - enable_done), TICKS_20MS);
    EXPECT_GE(bench->pc->now_ns(), 220000000u);
}

TEST_F(programming_test, entry_fails_without_a_port_after_the_same_waits)
{
    sim_config config;
    config.bios[0] = 0;  // nothing at 0x378: SCK never reads back
    start(config);
    EXPECT_EQ(enter_programming(device), 1);
    // 100 + 100 ms, the clock's 200 ms time-out, then 20 ms.
    EXPECT_GE(bench->ticks_now(), 2u * TICKS_100MS + TICKS_200MS + TICKS_20MS);
    EXPECT_LT(bench->ticks_now(), 2u * TICKS_100MS + TICKS_200MS + TICKS_20MS + 100u);
}

TEST_F(programming_test, the_end_pulses_reset_for_200_ms_and_leaves_e1)
{
    start();
    ASSERT_EQ(enter_programming(device), 0);
    const size_t ctrl_before = bench->writes_to(CTRL).size();
    leave_programming(device);
    const std::vector<uint8_t> ctrl = bench->writes_to(CTRL);
    EXPECT_EQ(std::vector<uint8_t>(ctrl.begin() + static_cast<long>(ctrl_before), ctrl.end()),
              std::vector<uint8_t>{0x04});
    EXPECT_EQ(bench->writes_to(DATA), (std::vector<uint8_t>{0xF1, 0xF0, 0xF2, 0xF1, 0xE1}));
    const uint64_t pulse = data_write_time(0xF2);
    uint64_t released = 0;
    for (const port_access& a : bench->pc->accesses())
        if (a.write && a.address == DATA && a.value == 0xF1 && a.time_ns > pulse)
            released = a.time_ns;
    EXPECT_GE(ns_to_ticks(released - pulse), TICKS_200MS);
    EXPECT_LT(ns_to_ticks(released - pulse), TICKS_200MS + 20u);
    EXPECT_EQ(bench->state.data_latch, 0xE1);
    EXPECT_EQ(bench->state.ctrl_latch, 0x04);
}

// The rising edges of SCK the port drove.
unsigned sck_rises(const sim_bench& bench)
{
    unsigned rises = 0;
    bool high = false;
    for (const uint8_t value : bench.writes_to(CTRL)) {
        const bool sck = ((value ^ PARPORT_CTRL_INVERT) & LINE_SCK) != 0;
        rises += sck && !high ? 1 : 0;
        high = sck;
    }
    return rises;
}

struct echo_entry_test : programming_test {
    void TearDown() override
    {
        device.part = &default_part();
        programming_test::TearDown();
    }
};

// A stray pulse before entry leaves the chip a bit ahead: each attempt of 33
// bits (a pulse, then Programming Enable) takes its framing a bit further,
// back to the programmer's at the 32nd. Without it the first attempt echoes;
// the AT90S1200, which does not echo, gets one attempt whatever happened.
TEST_F(echo_entry_test, a_part_that_echoes_is_pulsed_into_step_within_32_attempts)
{
    const struct {
        const char* part;
        bool stray;
        unsigned rises;
    } cases[] = {
        {"at90s2313", false, 32},
        {"at90s2313", true, 32 * 32 + 31},
        {"attiny12", true, 32 * 32 + 31},
        {"at90s1200", true, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + (c.stray ? ", stray pulse" : ""));
        sim_config config;
        config.chip_part = sim_part_named(c.part);
        config.stray_sck = c.stray;
        start(config);
        device.part = part_by_name(c.part);
        EXPECT_EQ(enter_programming(device), ENTRY_OK);
        EXPECT_EQ(sck_rises(*bench), c.rises);
        const auto& taken = bench->pc->chip()->instructions();
        ASSERT_FALSE(taken.empty());
        const bool in_step = taken.back().bytes == std::array<uint8_t, 4>{0xAC, 0x53, 0x00, 0x00} && taken.back().carried_out;
        EXPECT_EQ(in_step, !c.stray || device.part->echoes_enable);
        tb_remove();
    }
    tb_install();
}

TEST_F(echo_entry_test, a_part_that_never_echoes_is_given_up_after_32_attempts)
{
    sim_config config;
    config.chip = false;
    start(config);
    device.part = part_by_name("at90s8515");
    EXPECT_EQ(enter_programming(device), ENTRY_NO_ECHO);
    EXPECT_EQ(sck_rises(*bench), 32 * 32 + 31);
}

struct programming_case {
    const char* name;
    device_setup setup;
    std::function<int()> op;
    device_expect expected;
};

const device_step RESET_HIGH = data_of(0xF1);
const device_step RESET_LOW = data_of(0xF0);
const device_step WAIT_100MS = wait_of(TICKS_100MS);
const device_step WAIT_20MS = wait_of(TICKS_20MS);
// A failed edge: SCK polled until the clock's time-out.
const device_step TIMED_OUT = timeout_of(TICKS_200MS);
// The datasheets' 20 ms with RESET low before Programming Enable.
const device_step BEFORE_ENABLE = wait_of(device_wait_covering(20000));

// `op` with the datasheets' entry and end.
std::function<int()> by_datasheet(std::function<int()> op)
{
    return [op] {
        device.sequence = SEQUENCE_DATASHEET;
        const int status = op();
        device.sequence = SEQUENCE_FIXED;
        return status;
    };
}

int enter() { return enter_programming(device); }

int leave()
{
    leave_programming(device);
    return 0;
}

const programming_case cases[] = {
    {"enter_programming", {false, NO_FAILURE}, enter,
     {0, {{0xAC, 0x53, 0x00, 0x00}}, {RESET_HIGH, WAIT_100MS, RESET_LOW, WAIT_100MS, WAIT_20MS}}},
    {"enter_programming failing at its first edge", {false, 1}, enter,
     {1, {}, {RESET_HIGH, WAIT_100MS, RESET_LOW, WAIT_100MS, TIMED_OUT, WAIT_20MS}}},
    {"enter_programming failing at its last edge", {false, 32}, enter,
     {1, {}, {RESET_HIGH, WAIT_100MS, RESET_LOW, WAIT_100MS, TIMED_OUT, WAIT_20MS}}},
    {"leave_programming", {true, NO_FAILURE}, leave,
     {0, {}, {data_of(0xF2), wait_of(TICKS_200MS), RESET_HIGH, data_of(0xE1)}}},
    // RESET high as short a pulse as the chip sees (no wait of a
    // millisecond), and nothing after Programming Enable.
    {"enter_programming by the datasheets", {false, NO_FAILURE}, by_datasheet(enter),
     {0, {{0xAC, 0x53, 0x00, 0x00}}, {RESET_HIGH, RESET_LOW, BEFORE_ENABLE}}},
    {"enter_programming by the datasheets failing at its first edge", {false, 1}, by_datasheet(enter),
     {1, {}, {RESET_HIGH, RESET_LOW, BEFORE_ENABLE, TIMED_OUT}}},
    {"leave_programming by the datasheets: RESET let go, no pulse", {true, NO_FAILURE}, by_datasheet(leave),
     {0, {}, {RESET_HIGH, data_of(0xE1)}}},
};

TEST(programming, entry_and_end_with_and_without_a_failing_edge)
{
    for (const programming_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_device_trace(run_device_op(device, c.setup, {}, {}, c.op), c.expected);
    }
}

}  // namespace

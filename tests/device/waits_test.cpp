// The waits after a write and after Chip Erase for each supply voltage: the
// datasheet's least waits in whole ticks rounded up, and the operations
// keeping them on the wires.
#include <gtest/gtest.h>

#include "device/chip_ops.hpp"
#include "device/device_trace.hpp"
#include "device/instructions.hpp"
#include "device/memory.hpp"
#include "device/waits.hpp"

namespace {

// The device layer's context the cases run in.
device_context device;

struct waits_test : ::testing::Test {
    void TearDown() override { device_waits_for_supply(device, 5000); }
};

// 1,193,180 ticks a second: 4 ms is 4772.72 ticks, 8 ms 9545.44, and so on;
// each wait is one tick more than its count rounded up.
TEST_F(waits_test, FollowTheNextLowerTabulatedVoltage)
{
    const struct {
        uint32_t supply_mv;
        ticks after_write;
        ticks after_erase;
    } cases[] = {
        {6000, 4774, TICKS_10MS},  // 8 ms: TICKS_10MS is longer
        {5000, 4774, TICKS_10MS},
        {4999, 7161, 14320},       // 6 and 12 ms
        {4000, 7161, 14320},
        {3600, 8354, 16706},       // 7 and 14 ms
        {3599, 10740, 21479},      // 9 and 18 ms
        {3200, 10740, 21479},
        {3199, 13723, 27445},      // 11.5 and 23 ms
        {2700, 13723, 27445},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.supply_mv);
        device_waits_for_supply(device, c.supply_mv);
        EXPECT_EQ(device.waits.after_write, c.after_write);
        EXPECT_EQ(device.waits.after_erase, c.after_erase);
    }
}

TEST_F(waits_test, EachOperationWaitsForTheSupplySet)
{
    const struct {
        const char* name;
        std::function<int()> op;
        device_expect expected;
    } cases[] = {
        {"write_byte",
         [] { return write_byte(device, 0, 0x12, REGION_EEPROM); },
         {0, {{0xC0, 0x00, 0x00, 0x12}}, {wait_of(10740)}}},
        {"write_lock_bits",
         [] { return write_lock_bits(device, ISP_LOCK_WRITES); },
         {0, {{0xAC, 0xFD, 0x00, 0x00}}, {wait_of(10740)}}},
        {"chip_erase",
         [] { return chip_erase(device); },
         {0, {{0xAC, 0x80, 0x00, 0x00}}, {wait_of(21479), data_of(0xF1)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device_waits_for_supply(device, 3200);
        expect_device_trace(run_device_op(device, {}, {}, {}, c.op), c.expected);
    }
}

}  // namespace

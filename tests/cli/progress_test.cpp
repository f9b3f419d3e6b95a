// The progress of block operations on stderr: shown only when enabled and
// long, wiped before the operation returns, and invisible to the wires.
#include "cli/progress.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/memory.hpp"
#include "link/time_base.hpp"
#include "support/sim_bench.hpp"

namespace {

// The device layer's context the cases run in.
device_context device;

enum block_op { OP_WRITE_BLOCK, OP_FILL_BLOCK, OP_READ_BLOCK, OP_VERIFY_BLOCK };

struct block_case {
    const char* name;
    block_op op;
    uint16_t num;
    uint8_t region;
};

int perform(const block_case& c)
{
    static uint8_t data[FLASH_SIZE];
    static uint8_t read_back[FLASH_SIZE];
    for (unsigned i = 0; i < FLASH_SIZE; ++i)
        data[i] = static_cast<uint8_t>(i * 3);
    switch (c.op) {
    case OP_WRITE_BLOCK:
        return write_block(device, {data, c.num}, 0, c.region);
    case OP_FILL_BLOCK:
        return fill_block(device, 0xFF, 0, c.num, c.region);
    case OP_READ_BLOCK:
        return read_block(device, {data, c.num}, 0, c.region);
    case OP_VERIFY_BLOCK:
        return verify_block(device, {data, c.num}, {read_back, c.num}, 0, c.region);
    }
    return -1;
}

// What a terminal line shows once `text` has been written to it.
std::string visible(const std::string& text)
{
    std::string line;
    size_t cursor = 0;
    for (char c : text) {
        if (c == '\b') {
            cursor -= cursor > 0 ? 1 : 0;
        } else if (c == '\r') {
            cursor = 0;
        } else {
            if (cursor == line.size())
                line.push_back(c);
            else
                line[cursor] = c;
            ++cursor;
        }
    }
    return line;
}

struct progress_test : ::testing::Test {
    std::unique_ptr<sim_bench> bench;

    // The block operation on a fresh bench; what it wrote to stderr.
    std::string run(const block_case& c, bool progress, const sim_config& config = sim_config{})
    {
        bench.reset();  // a bench uninstalls its PC when it goes
        bench = std::make_unique<sim_bench>(config);
        device.link = bench_link();
        tb_install();
        progress_enable(progress);
        device.progress = progress_reporter();
        testing::internal::CaptureStderr();
        perform(c);
        std::string err = testing::internal::GetCapturedStderr();
        progress_enable(false);
        device.progress = nullptr;
        tb_remove();
        return err;
    }
};

TEST_F(progress_test, shown_for_long_blocks_only_when_enabled_and_wiped_at_the_end)
{
    const struct {
        block_case block;
        bool enabled;
        bool shown;
    } cases[] = {
        {{"write of all flash", OP_WRITE_BLOCK, FLASH_SIZE, REGION_FLASH}, true, true},
        {{"ef over 1024 bytes", OP_FILL_BLOCK, FLASH_SIZE, REGION_EEPROM}, true, true},
        {{"write of all flash, disabled", OP_WRITE_BLOCK, FLASH_SIZE, REGION_FLASH}, false, false},
        {{"write of all EEPROM", OP_WRITE_BLOCK, EEPROM_SIZE, REGION_EEPROM}, true, false},
        {{"write of 100 bytes", OP_WRITE_BLOCK, 100, REGION_FLASH}, true, false},
        {{"read of all flash", OP_READ_BLOCK, FLASH_SIZE, REGION_FLASH}, true, false},
        {{"verify of all flash", OP_VERIFY_BLOCK, FLASH_SIZE, REGION_FLASH}, true, false},
        {{"empty write", OP_WRITE_BLOCK, 0, REGION_FLASH}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block.name);
        const std::string err = run(c.block, c.enabled);
        if (!c.shown) {
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_NE(err.find("  0%"), std::string::npos);
        EXPECT_NE(err.find(" 50%"), std::string::npos);
        EXPECT_NE(err.find(" 99%"), std::string::npos);
        EXPECT_EQ(visible(err).find_first_not_of(' '), std::string::npos) << visible(err);
    }
}

TEST_F(progress_test, a_block_that_fails_early_still_wipes_its_progress)
{
    sim_config no_port;
    no_port.bios[0] = 0;  // nothing at 0x378: SCK never reads back
    const std::string err =
        run({"write without a port", OP_WRITE_BLOCK, FLASH_SIZE, REGION_FLASH}, true, no_port);
    EXPECT_NE(err.find("  0%"), std::string::npos);
    EXPECT_EQ(err.find(" 1%"), std::string::npos);
    EXPECT_EQ(visible(err).find_first_not_of(' '), std::string::npos) << visible(err);
}

TEST_F(progress_test, the_wires_see_the_same_run_with_progress_on_and_off)
{
    const block_case write_all = {"write of all flash", OP_WRITE_BLOCK, FLASH_SIZE, REGION_FLASH};
    run(write_all, false);
    const std::vector<port_access> off = bench->pc->accesses();
    run(write_all, true);
    const std::vector<port_access>& on = bench->pc->accesses();
    ASSERT_EQ(on.size(), off.size());
    for (size_t i = 0; i < on.size(); ++i) {
        ASSERT_EQ(on[i].time_ns, off[i].time_ns) << i;
        ASSERT_EQ(on[i].address, off[i].address) << i;
        ASSERT_EQ(on[i].value, off[i].value) << i;
        ASSERT_EQ(on[i].write, off[i].write) << i;
    }
}

}  // namespace

// The Linux PC with a regular file standing in for /dev/port: which accesses
// reach the port's registers and at which offsets, its clock against the
// real clock, a run of reads in one call, and a run interrupted by Ctrl-C.
#include "pc/linux/linux_pc.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/options.hpp"
#include "cli/run.hpp"
#include "link/time_base.hpp"
#include "pc/interrupt.hpp"
#include "pc/pc_timer.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr size_t DEVICE_SIZE = 0x10000;

struct linux_pc_test : ::testing::Test {
    temp_dir dir;
    std::string device = dir.file("port");

    // A stand-in for /dev/port with every byte at `fill`.
    std::unique_ptr<port_io> stand_in(uint8_t fill = 0x00)
    {
        EXPECT_TRUE(write_text(device, std::string(DEVICE_SIZE, static_cast<char>(fill))));
        return file_port_io(open(device.c_str(), O_RDWR));
    }
    std::string device_bytes() const { return read_text(device); }
};

TEST_F(linux_pc_test, the_three_registers_land_at_their_address_as_offset)
{
    const struct {
        uint16_t base;
        uint16_t offsets[3];
    } cases[] = {
        {0x378, {0x378, 0x379, 0x37A}},
        {0xD000, {0xD000, 0xD001, 0xD002}},
        {0xFFFF, {0xFFFF, 0x0000, 0x0001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        linux_pc pc(lpt_table{});
        pc.attach(c.base, stand_in());
        for (unsigned i = 0; i < 3; ++i)
            pc.port_out(c.offsets[i], static_cast<uint8_t>(0xA0 + i));
        std::string expected(DEVICE_SIZE, '\0');
        for (unsigned i = 0; i < 3; ++i)
            expected[c.offsets[i]] = static_cast<char>(0xA0 + i);
        EXPECT_EQ(device_bytes(), expected);
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(pc.port_in(c.offsets[i]), 0xA0 + i);
    }
}

TEST_F(linux_pc_test, every_other_address_is_refused_and_the_timer_never_reaches_the_device)
{
    linux_pc pc(lpt_table{});
    pc.attach(0x378, stand_in(0x11));
    const uint16_t refused[] = {0x377, 0x37B, 0x3BC, 0x278, 0x0000, 0x41, 0x42, 0x61, 0x80};
    for (uint16_t address : refused) {
        SCOPED_TRACE(address);
        pc.port_out(address, 0x22);
        EXPECT_EQ(pc.port_in(address), 0xFF);
    }
    pc.port_out(PIT_PORT_CMD, 0x34);
    pc.port_out(PIT_PORT_CH0, 0x00);
    pc.port_out(PIT_PORT_CH0, 0x00);
    pc.port_out(PIT_PORT_CMD, 0x00);
    pc.port_in(PIT_PORT_CH0);
    pc.port_in(PIT_PORT_CH0);
    EXPECT_EQ(device_bytes(), std::string(DEVICE_SIZE, '\x11'));
}

// A port at the timer's own addresses must not become a way to the timer.
TEST_F(linux_pc_test, a_port_over_the_timer_ports_never_reaches_them)
{
    linux_pc pc(lpt_table{});
    pc.attach(0x41, stand_in(0x11));
    pc.port_out(0x41, 0x22);
    pc.port_out(0x42, 0x22);
    pc.port_out(PIT_PORT_CMD, 0x00);
    EXPECT_EQ(device_bytes(), std::string(DEVICE_SIZE, '\x11'));
}

TEST_F(linux_pc_test, without_a_port_every_register_is_refused)
{
    linux_pc pc(lpt_table{0x378, 0, 0x3BC, 0});
    EXPECT_EQ(pc.port_in(0x378), 0xFF);
    EXPECT_EQ(pc.port_base(1), 0x378);
    EXPECT_EQ(pc.port_base(3), 0x3BC);
    EXPECT_EQ(pc.port_base(4), 0);
}

// Only "at least": how much longer a wait lasts depends on the machine's load.
TEST_F(linux_pc_test, a_wait_lasts_at_least_its_ticks_of_the_real_clock)
{
    linux_pc pc(lpt_table{});
    driver_install(&pc);
    tb_install();
    const ticks waits[] = {0, 1, 4762, 65535, 65537, 150000};
    for (ticks wait : waits) {
        SCOPED_TRACE(wait);
        const uint64_t before = monotonic_ns();
        tb_wait(wait);
        const uint64_t elapsed = ticks_from_ns(monotonic_ns() - before);
        // Both ends are whole ticks, so one tick can fall between them.
        EXPECT_GE(elapsed + 1, wait);
    }
    tb_remove();
    EXPECT_FALSE(pc.clock_running());
    driver_install(nullptr);
}

// Passes the accesses on, and raises SIGINT at the `at`th, as a user's Ctrl-C
// in the middle of a run.
class interrupting_io : public port_io {
public:
    interrupting_io(std::unique_ptr<port_io> io, unsigned nth) : inner(std::move(io)), at(nth) {}
    void write(uint16_t address, uint8_t value) override
    {
        count();
        inner->write(address, value);
    }
    uint8_t read(uint16_t address) override
    {
        count();
        return inner->read(address);
    }

private:
    void count()
    {
        if (++accesses == at)
            std::raise(SIGINT);
    }
    std::unique_ptr<port_io> inner;
    unsigned at;
    unsigned accesses = 0;
};

// Answers each read with the next number, so that a read left out shows.
class counting_io : public port_io {
public:
    void write(uint16_t, uint8_t) override {}
    uint8_t read(uint16_t) override { return static_cast<uint8_t>(++reads); }
    unsigned reads = 0;
};

TEST_F(linux_pc_test, a_run_of_reads_reaches_the_port_read_by_read)
{
    linux_pc pc(lpt_table{});
    auto io = std::make_unique<counting_io>();
    const counting_io& port = *io;
    pc.attach(0x378, std::move(io));
    EXPECT_EQ(pc.lines_read_repeat(0x379, 5), 5);
    EXPECT_EQ(port.reads, 5u);
    EXPECT_EQ(pc.lines_read_repeat(0x37A, 1), 6);
    EXPECT_EQ(pc.lines_read_repeat(0x1234, 3), 0xFF) << "not a register: refused each time";
    EXPECT_EQ(port.reads, 6u);
}

linux_pc* probed_pc = nullptr;

// Registered before the run, so it runs after the time base's own removal.
void report_timer_at_exit()
{
    std::fputs(probed_pc->clock_running() ? "clock still running\n" : "clock stopped\n", stderr);
}

// The run never comes back to the end of its test, where the fixture would
// remove its folder; the process's exit does that instead.
std::string run_folder;

void remove_run_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(run_folder, ignored);
}

[[noreturn]] void interrupted_run(std::unique_ptr<port_io> io, const std::string& folder)
{
    run_folder = folder;
    std::atexit(remove_run_folder);
    static linux_pc pc(lpt_table{});
    pc.attach(0x378, std::move(io));
    driver_install(&pc);
    probed_pc = &pc;
    std::atexit(report_timer_at_exit);
    interrupt_install();
    std::string words[] = {"lpt1200", "0x378", "rst"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
    lpt1200_main(shared_options, nullptr, 3, argv);
}

TEST_F(linux_pc_test, ctrl_c_mid_run_exits_130_with_the_clock_stopped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(interrupted_run(std::make_unique<interrupting_io>(stand_in(), 40), dir.path),
                ::testing::ExitedWithCode(130), "clock stopped");
}

}  // namespace

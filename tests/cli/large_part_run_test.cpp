// The ATmega2560's 256 KiB, beyond what 16-bit addresses and sizes hold and
// beyond 64K words of flash. The commands of a whole run,
// their words parsed by the part's bounds, the buffers its size: the file
// written, verified and read back, as stdout, the chip and the saved file
// show it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_table.hpp"
#include "cli/commands.hpp"
#include "device/parts.hpp"
#include "device/programming.hpp"
#include "link/port_lines.hpp"
#include "link/spi.hpp"
#include "link/time_base.hpp"
#include "pc/pc_machine.hpp"
#include "pc/sim/sim_pc.hpp"
#include "support/files.hpp"
#include "support/sim_bench.hpp"
#include "support/temp_dir.hpp"

namespace {

using bytes = std::vector<uint8_t>;

constexpr uint32_t FLASH_BYTES = 262144;

struct large_part_run_test : ::testing::Test {
    chip_state state;
    event_log log;  // kept nowhere: a whole flash is a million lines
    std::unique_ptr<sim_pc> pc;
    temp_dir dir;

    void SetUp() override
    {
        sim_config config;
        config.chip_part = sim_part_named("atmega2560");
        state = blank_chip_state(*config.chip_part);
        pc = std::make_unique<sim_pc>(config, state, log);
        pc_install(pc.get());
        run.device.link = bench_link();
        run.device.part = part_by_name("atmega2560");
        tb_install();
        ASSERT_EQ(enter_programming(run.device), ENTRY_OK);
        allocate_buffers(run.device);
    }
    void TearDown() override
    {
        tb_remove();
        pc_install(nullptr);
        run.device.part = &default_part();
    }
    // The words parsed; they live as long as the request that points into them.
    cmd_code parse(std::vector<std::string> words)
    {
        parsed = std::move(words);
        std::vector<char*> pointers;
        for (std::string& word : parsed)
            pointers.push_back(word.data());
        return parse_command(pointers, *run.device.part, run.request);
    }
    // The command's stdout.
    std::string command(const std::vector<std::string>& words)
    {
        ::testing::internal::CaptureStdout();
        parse(words);
        perform_command(run);
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
    std::vector<std::string> parsed;
    run_context run;
};

TEST_F(large_part_run_test, writes_verifies_and_reads_back_the_whole_flash)
{
    bytes image(FLASH_BYTES);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 5 + (i >> 9) + 3);
    const std::string in = dir.file("big.bin");
    const std::string out = dir.file("back.bin");
    ASSERT_TRUE(write_bytes(in, image));
    const std::string whole = "adr0=0, num=262144 ... ";
    EXPECT_EQ(command({"wf", in}),
              "\n\tLoad data from file \"" + in + "\" ... Ok.\n\tData write: " + whole + "Ok.\n");
    EXPECT_EQ(bytes(state.flash.begin(), state.flash.end()), image);
    EXPECT_EQ(command({"vf", in}),
              "\n\tLoad data from file \"" + in + "\" ... Ok.\n\tData verify: " + whole + "Ok.\n");
    EXPECT_EQ(command({"rf", out}),
              "\n\tData read: " + whole + "Ok.\n\tSave data to file \"" + out + "\" ... Ok.\n");
    EXPECT_EQ(read_bytes(out), image);
}

// The bounds are the part's: the last byte is an address, the one after it
// is not, and a negative number counts down from the top of 32 bits.
TEST_F(large_part_run_test, takes_addresses_up_to_its_last_byte)
{
    const std::string last = dir.file("last.bin");
    EXPECT_EQ(command({"rf", last, "0x3FFFF"}),
              "\n\tData read: adr0=262143, num=1 ... Ok, Empty.\n\tSave data to file \"" + last + "\" ... Ok.\n");
    EXPECT_EQ(parse({"rf", last, "262144"}), CMD_RANGE_ERROR);
    EXPECT_EQ(parse({"rf", last, "-1"}), CMD_RANGE_ERROR);
    EXPECT_EQ(parse({"rf", last, "0x20000", "-1"}), CMD_READ_FLASH);
    EXPECT_EQ(run.request.adr0, 0x20000u);
    EXPECT_EQ(run.request.num, 0x20000u);
}

}  // namespace

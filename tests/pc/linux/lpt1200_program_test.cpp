// The built lpt1200 as a user runs it on this machine: the runs that need no
// port, the refusal this kernel gives (it offers neither ioperm nor /dev/port
// here), whole runs through a file standing in for /dev/port, and Ctrl-C.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "pc/linux/lpt_table.hpp"
#include "pc/linux/port_access.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace {

// Runs lpt1200 with `args`, no standard input, and calls `meanwhile` once
// with its process id while it runs.
child_result run_lpt1200(const std::vector<std::string>& args,
                         const std::function<void(pid_t)>& meanwhile = {})
{
    std::vector<std::string> argv = {LPT1200_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    child_options options;
    if (meanwhile)
        options.watcher = [&meanwhile, called = false](pid_t pid, const std::string&) mutable {
            if (!called)
                meanwhile(pid);
            called = true;
        };
    return child_process_run(argv, options);
}

const char* const NOT_DETECTED = "\n\tError: port is not detected\n";

std::string port_list(const lpt_table& table)
{
    std::string text;
    char line[32];
    for (unsigned n = 0; n < table.size(); ++n) {
        std::snprintf(line, sizeof line, "\n\tLPT%u: %.4X", n + 1, table[n]);
        text += line;
    }
    return text + "\n";
}

TEST(lpt1200_program, runs_that_need_no_port_acquire_nothing)
{
    const struct {
        std::vector<std::string> words;
        std::string out_start;
        int status;
    } cases[] = {
        {{}, "  SPI-programmator software for Atmel AT90S1200", 1},
        {{"?"}, port_list(lpt_table_read("/")), 0},
        {{"?x", "wf", "file"}, port_list(lpt_table_read("/")), 0},
        {{"0x0", "sign"}, NOT_DETECTED, 0},
        {{"5", "rst"}, NOT_DETECTED, 0},
        {{"--help", "0x378", "rst"}, "Usage: lpt1200 [OPTION...] [--] [PORT] COMMAND", 0},
        {{"--version", "0x378", "rst"}, "lpt1200 " LPT1200_VERSION "\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.empty() ? "no words" : c.words[0]);
        const child_result run = run_lpt1200(c.words);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out.substr(0, c.out_start.size()), c.out_start);
        EXPECT_EQ(run.err, "");
    }
}

TEST(lpt1200_program, without_access_one_line_says_what_is_needed_and_nothing_runs)
{
    std::unique_ptr<port_io> io;
    std::string message;
    if (port_access_acquire(port_access_config{}, 0x378, io, message) == 0)
        GTEST_SKIP() << "this machine grants access to the port: the run would drive it";
    const child_result run = run_lpt1200({"0x378", "rst"});
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "lpt1200: " + message + "\n");
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
    EXPECT_NE(run.err.find("CAP_SYS_RAWIO"), std::string::npos) << run.err;
}

struct stand_in_test : ::testing::Test {
    temp_dir dir;
    std::string device = dir.file("port");

    stand_in_test() { std::ofstream(device, std::ios::binary) << ""; }
    uint8_t device_byte(size_t offset) const
    {
        std::ifstream in(device, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        return offset < bytes.size() ? static_cast<uint8_t>(bytes[offset]) : 0;
    }
};

TEST_F(stand_in_test, a_whole_run_drives_the_registers_through_the_named_device)
{
    const std::vector<std::string> option_forms[] = {
        {"--port-device", device},
        {"--port-device=" + device},
    };
    for (const auto& option : option_forms) {
        SCOPED_TRACE(option[0]);
        std::vector<std::string> args = option;
        args.insert(args.end(), {"0x378", "RST"});
        const child_result run = run_lpt1200(args);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "\n\tReset chip... Ok");
        EXPECT_EQ(run.err, "");
        // The end of the run: every control pin high, RESET high, D4 low.
        EXPECT_EQ(device_byte(0x378), 0xE1);
        EXPECT_EQ(device_byte(0x37A), 0x0F ^ 0x0B);
    }
}

TEST_F(stand_in_test, the_option_without_its_file_is_refused)
{
    const child_result run = run_lpt1200({"--port-device"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "lpt1200: --port-device needs a value\n");
}

// The signal is sent once the run has reached the port; the write of a whole
// flash lasts over four seconds, so it is still going then.
TEST_F(stand_in_test, ctrl_c_mid_run_ends_it_through_exit_with_status_130)
{
    const std::string image = dir.file("image.bin");
    std::ofstream(image, std::ios::binary) << std::string(1024, '\x42');
    const auto interrupt_once_running = [this](pid_t pid) {
        for (int i = 0; i < 1000 && std::filesystem::file_size(device) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, SIGINT);
    };
    const child_result run =
        run_lpt1200({"--port-device", device, "0x378", "wf", image}, interrupt_once_running);
    EXPECT_TRUE(run.exited) << "killed by signal " << run.status - 128;
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.err, "");
    const std::string complete = "\n\tLoad data from file \"" + image +
                                 "\" ... Ok.\n\tData write: adr0=0, num=1024 ... Ok.\n";
    EXPECT_EQ(complete.substr(0, run.out.size()), run.out);
    EXPECT_LT(run.out.size(), complete.size());
}

}  // namespace

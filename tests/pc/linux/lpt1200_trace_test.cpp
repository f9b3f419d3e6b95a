// lpt1200 --trace on a stand-in port device (a regular file, whose control
// register reads back what was written: MISO high, an empty socket): the
// VCD the simulator writes, with the bytes sent decoded from it and MISO as
// read; the trace of a run cut by Ctrl-C ends with the lines it left; a
// trace file that cannot be created stops the run before it starts.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"
#include "support/vcd_reader.hpp"

namespace {

struct trace_test : ::testing::Test {
    temp_dir dir;
    std::string device = dir.file("port");
    std::string trace = dir.file("run.vcd");

    trace_test() { std::ofstream(device, std::ios::binary) << ""; }

    child_result run(const std::vector<std::string>& words, child_options options = {})
    {
        std::vector<std::string> argv = {LPT1200_PATH, "--port-device", device, "--trace", trace};
        argv.insert(argv.end(), words.begin(), words.end());
        return child_process_run(argv, options);
    }
    vcd_file parsed()
    {
        vcd_file vcd;
        std::string error;
        EXPECT_EQ(vcd_parse(read_text(trace), vcd, error), 0) << error;
        return vcd;
    }
};

TEST_F(trace_test, ARunsTraceHoldsWhatItSentAndWhatItRead)
{
    const child_result r = run({"0x378", "sign"});
    ASSERT_EQ(r.status, 0) << r.err;
    const vcd_file vcd = parsed();
    EXPECT_EQ(vcd.timescale, "1 ns");
    EXPECT_EQ(vcd.wires, (std::vector<std::string>{"SCK", "MOSI", "MISO", "CTL3", "RESET", "D1", "D2",
                                                    "D3", "D4", "D5", "D6", "D7"}));
    std::vector<uint8_t> mosi;
    std::vector<uint8_t> miso;
    for (const spi_byte& b : vcd_spi_bytes(vcd)) {
        mosi.push_back(b.mosi);
        miso.push_back(b.miso);
    }
    const std::vector<uint8_t> sent = {0xAC, 0x53, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x30, 0x00,
                                       0x01, 0x00, 0x30, 0x00, 0x02, 0x00, 0x30, 0x00, 0x03, 0x00};
    EXPECT_EQ(mosi, sent);
    EXPECT_EQ(miso, std::vector<uint8_t>(sent.size(), 0xFF));
    EXPECT_TRUE(std::is_sorted(vcd.stamps.begin(), vcd.stamps.end()));
    // The end of the run: RESET high, D4 low, every control line high.
    const auto end = vcd_levels_at(vcd, vcd.stamps.back());
    EXPECT_TRUE(end.at("RESET") && end.at("SCK") && end.at("MOSI") && end.at("CTL3"));
    EXPECT_FALSE(end.at("D4"));
}

TEST_F(trace_test, ARunCutByASignalEndsItsTraceWithTheLinesItLeft)
{
    const std::string image = dir.file("image.bin");
    std::ofstream(image, std::ios::binary) << std::string(1024, '\x42');
    child_options options;
    options.watcher = [this, sent = false](pid_t pid, const std::string&) mutable {
        if (sent)
            return;
        for (int i = 0; i < 1000 && std::filesystem::file_size(device) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, SIGINT);
        sent = true;
    };
    const child_result r = run({"0x378", "wf", image}, options);
    EXPECT_EQ(r.status, 130);
    const vcd_file vcd = parsed();
    // Held in reset, SCK low.
    const auto end = vcd_levels_at(vcd, vcd.stamps.back());
    EXPECT_FALSE(end.at("RESET"));
    EXPECT_FALSE(end.at("SCK"));
    EXPECT_TRUE(end.at("D4"));
    EXPECT_GT(vcd_spi_bytes(vcd).size(), 8u);
}

TEST_F(trace_test, ATraceThatCannotBeCreatedStopsTheRunFirst)
{
    trace = dir.file("no/such/folder/run.vcd");
    const child_result r = run({"0x378", "sign"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lpt1200: cannot create trace file " + trace + ": No such file or directory\n");
    EXPECT_EQ(read_text(device), "");
}

}  // namespace

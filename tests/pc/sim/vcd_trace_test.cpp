// The VCD writer on its own: the header a viewer needs, the levels at time 0,
// one timestamp per instant, only the lines that changed, and its errors.
#include "pc/vcd_trace.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/temp_dir.hpp"
#include "support/vcd_reader.hpp"

namespace {

struct vcd_trace_test : ::testing::Test {
    temp_dir dir;
    std::string path = dir.file("trace.vcd");
    vcd_trace trace;

    void SetUp() override
    {
        std::string error;
        ASSERT_EQ(trace.open(path, error), 0) << error;
    }

    vcd_file finish_and_parse(uint64_t end_ns)
    {
        std::string error;
        EXPECT_EQ(trace.finish(end_ns, error), 0) << error;
        vcd_file file;
        EXPECT_EQ(vcd_parse(read_text(path), file, error), 0) << error;
        return file;
    }
};

TEST_F(vcd_trace_test, HeaderNamesTheAdaptersLinesInOneScope)
{
    trace.start(0);
    const vcd_file file = finish_and_parse(0);
    EXPECT_EQ(file.timescale, "1 ns");
    EXPECT_EQ(file.scopes, std::vector<std::string>{"module adapter"});
    const std::vector<std::string> lines = {"SCK", "MOSI", "MISO", "CTL3", "RESET", "D1",
                                            "D2",  "D3",   "D4",   "D5",   "D6",    "D7"};
    EXPECT_EQ(file.wires, lines);
    EXPECT_EQ(file.widths, std::vector<unsigned>(lines.size(), 1));
}

TEST_F(vcd_trace_test, LevelsAtTimeZeroThenOnlyWhatChanged)
{
    trace.start(LINE_SCK | LINE_CTL3 | 0xE100);  // RESET, D5, D6, D7 high
    trace.change(1000, LINE_SCK | LINE_CTL3 | 0xE100);              // nothing changed
    trace.change(2000, LINE_CTL3 | LINE_MOSI | 0xE100);             // SCK falls, MOSI rises
    trace.change(2000, LINE_CTL3 | LINE_MOSI | LINE_MISO | 0xE100); // same instant: MISO
    trace.change(4938312000, LINE_CTL3 | LINE_MOSI | LINE_MISO | 0xE000);  // RESET falls
    const vcd_file file = finish_and_parse(4938312005);

    const std::map<std::string, bool> initial = {
        {"SCK", true}, {"MOSI", false}, {"MISO", false}, {"CTL3", true},
        {"RESET", true}, {"D1", false}, {"D2", false},   {"D3", false},
        {"D4", false}, {"D5", true},    {"D6", true},    {"D7", true}};
    EXPECT_EQ(file.initial, initial);
    const struct {
        uint64_t time_ns;
        const char* wire;
        bool level;
    } expected[] = {
        {2000, "SCK", false}, {2000, "MOSI", true}, {2000, "MISO", true}, {4938312000, "RESET", false},
    };
    ASSERT_EQ(file.changes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(file.changes[i].time_ns, expected[i].time_ns) << i;
        EXPECT_EQ(file.changes[i].wire, expected[i].wire) << i;
        EXPECT_EQ(file.changes[i].level, expected[i].level) << i;
    }
    EXPECT_EQ(file.stamps, (std::vector<uint64_t>{0, 2000, 4938312000, 4938312005}))
        << "one stamp per instant, the run's end last";
}

TEST_F(vcd_trace_test, ManyChangesSurviveTheBuffer)
{
    trace.start(0);
    constexpr unsigned CHANGES = 100000;
    for (unsigned i = 1; i <= CHANGES; ++i)
        trace.change(i * 1000ull, (i % 2) != 0 ? LINE_SCK : 0);
    const vcd_file file = finish_and_parse(CHANGES * 1000ull);
    ASSERT_EQ(file.changes.size(), CHANGES);
    EXPECT_EQ(file.changes.back().time_ns, CHANGES * 1000ull);
    EXPECT_FALSE(file.changes.back().level);
}

TEST(vcd_trace_open, FileThatCannotBeCreatedSaysWhy)
{
    temp_dir dir;
    const std::string path = dir.file("missing/trace.vcd");
    vcd_trace trace;
    std::string error;
    EXPECT_EQ(trace.open(path, error), 1);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(vcd_trace_open, WriteErrorIsReportedAtTheEnd)
{
    vcd_trace trace;
    std::string error;
    ASSERT_EQ(trace.open("/dev/full", error), 0) << error;
    trace.start(0);
    EXPECT_EQ(trace.finish(0, error), 1);
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
}

// One process may trace several runs (the benchmarks, the tests): a trace
// that is finished or dropped no longer holds its file, which the next one
// reopens on the same inode, while one still open keeps it from every other.
TEST(vcd_trace_open, ClosedTraceNoLongerHoldsItsFile)
{
    temp_dir dir;
    const std::string path = dir.file("trace.vcd");
    std::string error;
    {
        vcd_trace first;
        ASSERT_EQ(first.open(path, error), 0) << error;
        vcd_trace same;
        EXPECT_EQ(same.open(path, error), 1);
        EXPECT_NE(error.find("this run's trace file"), std::string::npos) << error;
        first.start(0);
        ASSERT_EQ(first.finish(0, error), 0) << error;
    }
    {
        vcd_trace dropped;
        ASSERT_EQ(dropped.open(path, error), 0) << error;
    }
    vcd_trace last;
    EXPECT_EQ(last.open(path, error), 0) << error;
}

}  // namespace

// lpt1200-sim started with a standard stream closed: the file it opens next
// must not take the stream's place, so neither the run's text nor its log
// lands in the trace file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace {

TEST(standard_streams, AClosedStreamIsNotTheTraceFile)
{
    const struct {
        const char* redirection;
        const char* text;  // what the run writes to the closed stream
    } cases[] = {
        {">&-", "Reset chip... Ok"},
        {"2>&-", "end of run"},
        {"<&- >&- 2>&-", "Reset chip... Ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirection);
        temp_dir dir;
        const std::string trace = dir.file("trace.vcd");
        const child_result run = child_process_run(
            {"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" ") + c.redirection, LPT1200_SIM_PATH,
             "--chip", dir.file("chip"), "--trace", trace, "--log", "rst"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string written = read_text(trace);
        EXPECT_EQ(written.find(c.text), std::string::npos) << written.substr(0, 200);
        EXPECT_EQ(written.rfind("$", 0), 0u) << written.substr(0, 200);
    }
}

}  // namespace

// Each form of the byte port instructions served at the adapter's registers
// and on an empty bus, and every other fault left to be a fault.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hpp"
#include "trap_run.hpp"

namespace {

child_result probe(const std::string& mode, const temp_dir& dir)
{
    return run_trapped({PORT_PROBE_PATH, mode},
                       {"LPT1200_TRAP_BASE=0x78", "LPT1200_TRAP_CHIP=" + dir.file("chip")});
}

// Control latch 0x04: all four pins high, MISO floating high; 0x0B: all
// four low. The status register reads 0x7F with nothing on its pins, and a
// port with no device 0xFF.
TEST(port_probe, in_and_out_by_dx_and_by_immediate_reach_the_adapter)
{
    temp_dir dir;
    const child_result run = probe("forms", dir);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "C4\nCB\n5A\n7F\nFF\n-1 Invalid argument\n");
    EXPECT_EQ(run.err, "");
}

// A sanitizer build reports the fault through the sanitizer's own handler,
// which the trap hands it back to.
TEST(port_probe, other_faults_stay_faults)
{
    for (const char* mode : {"unpermitted", "forbidden", "raised"}) {
        SCOPED_TRACE(mode);
        temp_dir dir;
        const child_result run = probe(mode, dir);
#ifdef LPT1200_SANITIZED
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("AddressSanitizer: SEGV"), std::string::npos) << run.err;
#else
        EXPECT_FALSE(run.exited);
        EXPECT_EQ(run.status, 128 + SIGSEGV) << run.err;
#endif
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace

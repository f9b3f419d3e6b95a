// The watch on a paged part's fuses: a fuse byte that changes between entry
// and the end of the run without a fuse command writing it is told, and the
// run's result is a failure; fuses left alone are not told.
#include "cli/fuses.hpp"

#include <gtest/gtest.h>

#include <string>

#include "cli/outcome.hpp"
#include "cli/reason.hpp"
#include "device/parts.hpp"
#include "device/programming.hpp"
#include "link/time_base.hpp"
#include "support/sim_bench.hpp"

namespace {

struct fuse_watch_test : ::testing::Test {
    std::unique_ptr<sim_bench> bench;
    run_context run;
    void SetUp() override
    {
        sim_config config;
        config.chip_part = sim_part_named("attiny85");
        bench = std::make_unique<sim_bench>(config);
        run.device.link = bench_link();
        run.device.part = part_by_name("attiny85");
        reason_program("lpt1200");
        tb_install();
        ASSERT_EQ(enter_programming(run.device), ENTRY_OK);
    }
    void TearDown() override
    {
        tb_remove();
        run.device.part = &default_part();
    }
};

TEST_F(fuse_watch_test, a_fuse_changed_during_the_run_is_told)
{
    fuse_watch_start(run.device);
    bench->state.fuses[1] = 0xDE;
    ::testing::internal::CaptureStderr();
    fuse_watch_end(run);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "lpt1200: the high fuse byte changed during the run: 0xDF at entry, 0xDE at the end\n");
    EXPECT_EQ(run_result(), RESULT_FAILED);
}

TEST_F(fuse_watch_test, fuses_left_alone_are_not_told)
{
    fuse_watch_start(run.device);
    ::testing::internal::CaptureStderr();
    fuse_watch_end(run);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace

// The way out: every exit duty runs once at exit, in the order of the list,
// however they were registered.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "pc/interrupt.hpp"
#include "pc/pc.hpp"

namespace {

void say(exit_duty duty) { std::fprintf(stderr, "[%s]", exit_duty_name(duty)); }
void time_base() { say(EXIT_TIME_BASE); }
void simulator() { say(EXIT_SIMULATOR); }
void parport() { say(EXIT_PARPORT); }

TEST(exit_duties, run_in_their_order_whatever_the_order_of_registration)
{
    EXPECT_EXIT(
        {
            exit_register(EXIT_PARPORT, parport);
            exit_register(EXIT_SIMULATOR, simulator);
            exit_register(EXIT_TIME_BASE, time_base);
            std::exit(7);
        },
        testing::ExitedWithCode(7), "^\\[time base\\]\\[simulator\\]\\[parport\\]$");
}

TEST(exit_duties, only_those_registered_run_each_once)
{
    EXPECT_EXIT(
        {
            exit_register(EXIT_PARPORT, parport);
            exit_register(EXIT_TIME_BASE, time_base);
            exit_register(EXIT_TIME_BASE, time_base);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^\\[time base\\]\\[parport\\]$");
}

// A duty's port accesses look for signals, as every access does; one that
// came while the way out is being taken must not start it a second time.
void signalled_time_base()
{
    std::raise(SIGTERM);
    interrupt_poll();
    say(EXIT_TIME_BASE);
}

TEST(exit_duties, a_signal_during_the_duties_lets_them_finish)
{
    EXPECT_EXIT(
        {
            interrupt_install();
            exit_register(EXIT_TIME_BASE, signalled_time_base);
            exit_register(EXIT_SIMULATOR, simulator);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^\\[time base\\]\\[simulator\\]$");
}

}  // namespace

// The way out: one atexit handler for every duty, so that their order is
// written down once, here, instead of following from who registered first.
#include <cstdlib>
#include <iterator>

#include "pc/interrupt.hpp"
#include "pc/pc.hpp"

namespace {

void (*actions[EXIT_DUTIES])() = {};
bool handler_installed = false;

constexpr const char* DUTY_NAMES[] = {"time base", "simulator", "parport"};
static_assert(std::size(DUTY_NAMES) == EXIT_DUTIES, "a name for every exit duty");

void run_duties()
{
    interrupt_exit_started();
    for (unsigned duty = 0; duty < EXIT_DUTIES; ++duty)
        if (actions[duty] != nullptr)
            actions[duty]();
}

}  // namespace

void exit_register(exit_duty duty, void (*action)())
{
    actions[duty] = action;
    if (!handler_installed)
        handler_installed = std::atexit(run_duties) == 0;
}

const char* exit_duty_name(exit_duty duty) { return DUTY_NAMES[duty]; }

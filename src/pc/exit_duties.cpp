// The way out: one atexit handler for every duty, so that they run in the
// reverse of their registration whoever registered them, and a duty that
// the run sets up twice is undone once.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "pc/interrupt.hpp"
#include "pc/pc.hpp"

namespace {

// The time base, the PC, the port's claim: room to spare.
constexpr unsigned MOST_DUTIES = 8;
void (*actions[MOST_DUTIES])() = {};
unsigned registered = 0;

void run_duties()
{
    interrupt_exit_started();
    while (registered > 0)
        actions[--registered]();
}

}  // namespace

void exit_register(void (*action)())
{
    if (std::find(actions, actions + registered, action) != actions + registered)
        return;
    if (registered == 0 && std::atexit(run_duties) != 0)
        return;
    if (registered < MOST_DUTIES)
        actions[registered++] = action;
}

// Tick counting and the delivery of INT 1Ch at period ends.
#include "pc/pc_timer.hpp"

#include <ctime>

namespace {
constexpr uint64_t NS_PER_S = 1000000000;
}

uint64_t monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * NS_PER_S + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t ticks_from_ns(uint64_t ns)
{
    // Split at whole seconds so that the product cannot overflow.
    return ns / NS_PER_S * PIT_INPUT_HZ + ns % NS_PER_S * PIT_INPUT_HZ / NS_PER_S;
}

bool pc_timer_restored(const pit8254& pit, const vector_table& vectors)
{
    return pit_mode(pit) == 3 && vector_table_is_default(vectors, INT_TIMER_TICK);
}

void pc_timer_raise(pit8254& pit, const vector_table& vectors, uint64_t tick)
{
    for (uint64_t ends = pit_period_ends(pit, tick); ends > 0; --ends) {
        int_handler handler = vector_table_get(vectors, INT_TIMER_TICK);
        if (handler != nullptr)
            handler();
    }
}

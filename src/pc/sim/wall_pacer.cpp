// Sleeping on CLOCK_MONOTONIC, which no change of the system's time moves.
#include "pc/sim/wall_pacer.hpp"

#include <algorithm>
#include <ctime>

#include "pc/interrupt.hpp"
#include "pc/pc_timer.hpp"

namespace {

constexpr uint64_t LONGEST_NAP_NS = 10000000;

}  // namespace

wall_pacer::wall_pacer() : start_ns(monotonic_ns()) {}

uint64_t wall_pacer::wall_ns() const { return monotonic_ns() - start_ns; }

void wall_pacer::wait_for(uint64_t virtual_ns) const
{
    for (;;) {
        interrupt_poll();
        const uint64_t wall = wall_ns();
        if (wall >= virtual_ns)
            return;
        const uint64_t nap = std::min(virtual_ns - wall, LONGEST_NAP_NS);
        const timespec pause = {0, static_cast<long>(nap)};
        nanosleep(&pause, nullptr);
    }
}

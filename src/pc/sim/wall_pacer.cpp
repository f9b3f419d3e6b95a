// Sleeping on CLOCK_MONOTONIC, which no change of the system's time moves.
#include "pc/sim/wall_pacer.hpp"

#include <algorithm>

#include "pc/interrupt.hpp"

namespace {

constexpr uint64_t NS_PER_S = 1000000000;
constexpr uint64_t LONGEST_NAP_NS = 10000000;

}  // namespace

wall_pacer::wall_pacer() { clock_gettime(CLOCK_MONOTONIC, &start); }

uint64_t wall_pacer::wall_ns() const
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ns = (now.tv_sec - start.tv_sec) * static_cast<int64_t>(NS_PER_S) +
                       (now.tv_nsec - start.tv_nsec);
    return ns > 0 ? static_cast<uint64_t>(ns) : 0;
}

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

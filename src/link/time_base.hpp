// The fine-grained clock every wait and time-out is measured on: timer
// channel 0's running count combined with a count of timer periods kept by a
// hook on the timer tick interrupt.
#pragma once

#include <cstdint>

#include "pc/pc.hpp"

using ticks = uint32_t;      // periods of the timer's 1,193,180 Hz input clock
using timestamp = uint32_t;  // high half: period_count, low half: ticks into the period

constexpr uint32_t TICKS_PER_SECOND = 1193180;

constexpr ticks TICKS_4MS = 4762;
constexpr ticks TICKS_10MS = 11921;
constexpr ticks TICKS_20MS = 23853;
constexpr ticks TICKS_100MS = 119308;
constexpr ticks TICKS_200MS = 238626;

struct deadline {
    timestamp start;
    ticks duration;
};

void tb_install();
void tb_remove();
timestamp tb_now();
void deadline_start(deadline& d, ticks duration);
[[nodiscard]] int deadline_expired(const deadline& d);
void tb_wait(ticks duration);
// The ticks that the wait in progress (tb_wait) still has to run since its
// last reading of the clock; 0 when no wait runs, and while a reading thrown
// away (a period ended during it) is made again. Until that many have
// passed, the wait does nothing but read the clock again (latch command,
// then the count's low and high byte).
ticks tb_wait_left();

// The ticks in `us` microseconds, rounded up to a whole tick.
constexpr ticks ticks_for_us(uint32_t us)
{
    constexpr uint64_t US_PER_S = 1000000;
    return static_cast<ticks>((uint64_t{us} * TICKS_PER_SECOND + US_PER_S - 1) / US_PER_S);
}
void timer_hook();

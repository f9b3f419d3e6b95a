// Entry into the chip's serial programming mode and the end-of-run reset.
#pragma once

#include <cstdint>

// The Ctrl-Break handler from the start of entry on: a signal leaves SCK
// low, MOSI, MISO and CTL3 high, and the data register at 0xF0: RESET low,
// D1 to D3 low, D4 to D7 high.
void hold_in_reset();

[[nodiscard]] int enter_programming();
[[nodiscard]] int programming_enable();
void reset_pulse(uint32_t duration);
void leave_programming();

// Entry into the chip's serial programming mode and the end-of-run reset.
#pragma once

#include <cstdint>

int enter_programming();
int programming_enable();
void reset_pulse(uint32_t duration);
void leave_programming();

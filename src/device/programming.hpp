// Entry into the chip's serial programming mode and the end-of-run reset.
#pragma once

#include <cstdint>

#include "device/device_context.hpp"

// SCK low, MOSI, MISO and CTL3 high, and the data register at 0xF0: RESET
// low, D1 to D3 low, D4 to D7 high.
void hold_in_reset(device_context& device);
// The Ctrl-Break handler from the start of entry on: a signal holds the chip
// in reset through the context hold_in_reset_on_break was last given, since
// a handler takes no arguments.
void hold_in_reset_on_break(device_context& device);
void hold_in_reset();

// What entry came to.
enum entry_status : int {
    ENTRY_OK = 0,
    ENTRY_NO_CLOCK = 1,  // SCK did not read back high
    ENTRY_NO_ECHO = 2,   // the part echoes 0x53, and it did not in ENABLE_ATTEMPTS
};

// How many Programming Enables a part that echoes is sent before entry
// gives up, a positive pulse on SCK (on a paged part on RESET) between each
// two.
constexpr unsigned ENABLE_ATTEMPTS = 32;

// For the context's part, by its sequence: on a part that echoes, the answer
// Programming Enable last gave stays in the context's frame.
[[nodiscard]] entry_status enter_programming(device_context& device);
// A RESET pulse and entry again, as a paged part's entry retries: a
// partial instruction is thrown away and the chip's framing starts afresh,
// with the fuses it now holds (a byte part's entry retries with SCK pulses
// from there).
[[nodiscard]] entry_status reenter_programming(device_context& device);
// After a byte part's Chip Erase, which RESET ends: RESET low again, then
// entry as the datasheets' algorithm starts over (20 ms, Programming Enable
// until in step). RESET must be high.
[[nodiscard]] entry_status restart_programming(device_context& device);
[[nodiscard]] int programming_enable(device_context& device);
void reset_pulse(device_context& device, uint32_t duration);
void leave_programming(device_context& device);

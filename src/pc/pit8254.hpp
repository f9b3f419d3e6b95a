// Channel 0 of the 8254 programmable interval timer, as the PC's system timer:
// the command port 0x43 and the data port 0x40, counted on a tick clock of
// 1,193,180 Hz that the PC behind it supplies. Channels 1 and 2 are not modelled.
#pragma once

#include <cstdint>

#include "pc/pc.hpp"

constexpr uint32_t PIT_INPUT_HZ = 1193180;

// The 8254's addresses, 0x40 to 0x43: whatever reaches one belongs to the
// timer, modelled or not.
constexpr bool pit_decodes(uint16_t address) { return address >= PIT_PORT_CH0 && address <= PIT_PORT_CMD; }

// Control word fields (port 0x43).
constexpr uint8_t PIT_ACCESS_LATCH = 0;  // counter latch command
constexpr uint8_t PIT_ACCESS_LOW = 1;
constexpr uint8_t PIT_ACCESS_HIGH = 2;
constexpr uint8_t PIT_ACCESS_LOW_HIGH = 3;

struct pit8254 {
    uint8_t mode;          // 0 to 5; 6 and 7 are stored as 2 and 3
    uint8_t access;        // PIT_ACCESS_LOW, _HIGH or _LOW_HIGH
    uint32_t count;        // the initial count, 1 to 65536
    bool running;          // false from a control word until its count is written
    uint64_t start_tick;   // when counting last (re)started
    uint32_t held_count;   // what a stopped counter shows
    bool write_high_next;  // low byte written, high byte awaited
    uint8_t written_low;
    bool latched;
    uint16_t latch_value;
    bool read_high_next;   // low byte read, high byte next
    uint64_t next_end;     // tick of the next period end not yet reported; UINT64_MAX: none
    uint64_t ends_pending; // period ends before the last restart, not yet reported
};

// The state a booted PC leaves: mode 3, count 65536, started at tick 0.
void pit_reset(pit8254& pit);

// A write to port 0x40 or 0x43 at `tick`; other ports are ignored.
void pit_write(pit8254& pit, uint16_t port, uint8_t value, uint64_t tick);

// A read of port 0x40 at `tick`; other ports read 0xFF (the command port
// cannot be read, channels 1 and 2 are not there).
uint8_t pit_read(pit8254& pit, uint16_t port, uint64_t tick);

// How many timer periods have ended at or before `tick` since the last call.
uint64_t pit_period_ends(pit8254& pit, uint64_t tick);

// The tick of the next period end not yet reported (UINT64_MAX: none), and
// whether ends from before the last restart still wait to be reported: what a
// PC needs to plan when the timer next falls due.
inline uint64_t pit_next_end(const pit8254& pit) { return pit.next_end; }
inline bool pit_ends_pending(const pit8254& pit) { return pit.ends_pending != 0; }
// True while a latched count waits to be read.
inline bool pit_is_latched(const pit8254& pit) { return pit.latched; }

// True when pit_period_ends would report any; cheap enough for every access.
inline bool pit_period_due(const pit8254& pit, uint64_t tick)
{
    return tick >= pit.next_end || pit.ends_pending != 0;
}

// The channel's mode, 0 to 5.
uint8_t pit_mode(const pit8254& pit);

// A short way through the time base's reading of the clock (the counter
// latch, then the latched count's low and high byte) for a PC to take while
// every period end up to `tick` has been reported: the same answers and the
// same state as pit_write and pit_read, without their division.
// The latch of a running mode-2 channel; false, with nothing done, in any
// other case.
bool pit_quick_latch(pit8254& pit, uint64_t tick);
// True when the next read of port 0x40 can take pit_read_latched.
inline bool pit_latched_pair(const pit8254& pit)
{
    return pit.latched && pit.access == PIT_ACCESS_LOW_HIGH;
}
uint8_t pit_read_latched(pit8254& pit);
// True between two whole readings of a running mode-2 channel read low byte
// then high byte: nothing latched, nothing half read.
bool pit_between_readings(const pit8254& pit);

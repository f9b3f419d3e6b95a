// Channel 0 of the 8254: control words, count loading, the counter latch and
// the running count of each mode, and the period ends that raise IRQ 0.
#include "pc/pit8254.hpp"

#include <cstdint>

namespace {

constexpr uint64_t NO_END = UINT64_MAX;

bool periodic(uint8_t mode) { return mode == 2 || mode == 3; }

// Mode 3 counts down by two, twice per period. An odd count spends one tick
// more in the high half: N, N-1, N-3 ... 2, then N, N-3, N-5 ... 2.
uint32_t square_wave_count(uint32_t n, uint32_t position)
{
    if (n % 2 == 0)
        return n - 2 * (position % (n / 2));
    uint32_t high_half = (n + 1) / 2;
    if (position < high_half)
        return position == 0 ? n : n + 1 - 2 * position;
    uint32_t k = position - high_half;
    return k == 0 ? n : n - 1 - 2 * k;
}

// The running count; 65536 stands for a count of 0 in the register.
uint32_t current_count(const pit8254& pit, uint64_t tick)
{
    if (!pit.running)
        return pit.held_count;
    uint64_t elapsed = tick > pit.start_tick ? tick - pit.start_tick : 0;
    if (pit.mode == 2)
        return pit.count - static_cast<uint32_t>(elapsed % pit.count);
    if (pit.mode == 3)
        return square_wave_count(pit.count, static_cast<uint32_t>(elapsed % pit.count));
    // Modes 0, 1, 4 and 5 (the PC's gate is always high) count once through
    // zero and on, wrapping through 0xFFFF.
    return (pit.count - static_cast<uint32_t>(elapsed & 0xFFFF)) & 0xFFFF;
}

// Keeps period ends up to `tick` for the next pit_period_ends before the
// counter stops or restarts.
void hold_ends(pit8254& pit, uint64_t tick)
{
    pit.ends_pending = pit_period_ends(pit, tick);
}

void load_count(pit8254& pit, uint32_t value, uint64_t tick)
{
    hold_ends(pit, tick);
    pit.count = value == 0 ? 65536 : value;
    pit.running = true;
    pit.start_tick = tick;
    pit.next_end = tick + pit.count;
}

void control_word(pit8254& pit, uint8_t value, uint64_t tick)
{
    if ((value >> 6) != 0)
        return;
    uint8_t access = (value >> 4) & 3;
    if (access == PIT_ACCESS_LATCH) {
        if (!pit.latched) {
            pit.latched = true;
            pit.latch_value = static_cast<uint16_t>(current_count(pit, tick));
        }
        return;
    }
    hold_ends(pit, tick);
    pit.held_count = current_count(pit, tick);
    uint8_t mode = (value >> 1) & 7;
    pit.mode = mode >= 6 ? mode - 4 : mode;
    pit.access = access;
    pit.running = false;
    pit.next_end = NO_END;
    pit.write_high_next = false;
    pit.read_high_next = false;
    pit.latched = false;
}

void count_byte(pit8254& pit, uint8_t value, uint64_t tick)
{
    if (pit.access == PIT_ACCESS_LOW) {
        load_count(pit, value, tick);
    } else if (pit.access == PIT_ACCESS_HIGH) {
        load_count(pit, uint32_t{value} << 8, tick);
    } else if (!pit.write_high_next) {
        pit.written_low = value;
        pit.write_high_next = true;
    } else {
        pit.write_high_next = false;
        load_count(pit, pit.written_low | (uint32_t{value} << 8), tick);
    }
}

}  // namespace

void pit_reset(pit8254& pit)
{
    pit = pit8254{};
    pit.mode = 3;
    pit.access = PIT_ACCESS_LOW_HIGH;
    pit.next_end = NO_END;
    load_count(pit, 0, 0);
}

void pit_write(pit8254& pit, uint16_t port, uint8_t value, uint64_t tick)
{
    if (port == PIT_PORT_CMD)
        control_word(pit, value, tick);
    else if (port == PIT_PORT_CH0)
        count_byte(pit, value, tick);
}

uint8_t pit_read(pit8254& pit, uint16_t port, uint64_t tick)
{
    if (port != PIT_PORT_CH0)
        return 0xFF;
    uint16_t value = pit.latched ? pit.latch_value : static_cast<uint16_t>(current_count(pit, tick));
    bool high = pit.access == PIT_ACCESS_HIGH ||
                (pit.access == PIT_ACCESS_LOW_HIGH && pit.read_high_next);
    bool pair_done = pit.access != PIT_ACCESS_LOW_HIGH || pit.read_high_next;
    if (pit.access == PIT_ACCESS_LOW_HIGH)
        pit.read_high_next = !pit.read_high_next;
    if (pair_done)
        pit.latched = false;
    return static_cast<uint8_t>(high ? value >> 8 : value);
}

uint64_t pit_period_ends(pit8254& pit, uint64_t tick)
{
    uint64_t ends = pit.ends_pending;
    pit.ends_pending = 0;
    if (tick < pit.next_end)
        return ends;
    if (!periodic(pit.mode)) {
        pit.next_end = NO_END;
        return ends + 1;
    }
    uint64_t more = (tick - pit.next_end) / pit.count + 1;
    pit.next_end += more * pit.count;
    return ends + more;
}

uint8_t pit_mode(const pit8254& pit) { return pit.mode; }

// Each period end is reported before the access that reaches it, so the next
// one lies at most one period ahead and the count is the ticks left until
// it: what current_count computes with a division.
bool pit_quick_latch(pit8254& pit, uint64_t tick)
{
    if (pit.latched || !pit.running || pit.mode != 2 || tick >= pit.next_end ||
        pit.next_end - tick > pit.count)
        return false;
    pit.latched = true;
    pit.latch_value = static_cast<uint16_t>(pit.next_end - tick);
    return true;
}

uint8_t pit_read_latched(pit8254& pit)
{
    const bool high = pit.read_high_next;
    pit.read_high_next = !high;
    if (high)
        pit.latched = false;
    return static_cast<uint8_t>(high ? pit.latch_value >> 8 : pit.latch_value);
}

bool pit_between_readings(const pit8254& pit)
{
    return pit.running && pit.mode == 2 && pit.access == PIT_ACCESS_LOW_HIGH && !pit.latched &&
           !pit.read_high_next;
}

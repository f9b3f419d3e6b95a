// The time base runs channel 0 in mode 2 so that its count falls once per
// tick through the whole period, and counts periods on INT 1Ch.
#include "link/time_base.hpp"

#include "pc/pc.hpp"

namespace {

// Written only by the hook; fetched afresh on every read.
volatile uint16_t period_count = 0;
int_handler saved_timer_vector = nullptr;
bool installed = false;
ticks wait_left = 0;

void set_timer_mode(uint8_t control_word)
{
    port_out(PIT_PORT_CMD, control_word);
    port_out(PIT_PORT_CH0, 0x00);
    port_out(PIT_PORT_CH0, 0x00);
}

// However the process ends after tb_install (a signal included), the timer
// and the vector are set back before it is gone.
void remove_if_installed()
{
    if (installed)
        tb_remove();
}

// 0 once the deadline has passed: elapsed is taken modulo 2^32.
ticks ticks_left(const deadline& d)
{
    const uint32_t elapsed = tb_now() - d.start;
    return elapsed >= d.duration ? 0 : d.duration - elapsed;
}

}  // namespace

void timer_hook()
{
    period_count = static_cast<uint16_t>(period_count + 1);
    if (saved_timer_vector != nullptr)
        saved_timer_vector();
}

void tb_install()
{
    set_timer_mode(0x34);
    saved_timer_vector = vector_get(INT_TIMER_TICK);
    vector_set(INT_TIMER_TICK, timer_hook);
    installed = true;
    exit_register(remove_if_installed);
}

void tb_remove()
{
    set_timer_mode(0x36);
    if (saved_timer_vector != nullptr)
        vector_set(INT_TIMER_TICK, saved_timer_vector);
    installed = false;
}

timestamp tb_now()
{
    for (;;) {
        const uint16_t p = period_count;
        port_out(PIT_PORT_CMD, 0x00);
        const unsigned low = port_in(PIT_PORT_CH0);
        const unsigned high = port_in(PIT_PORT_CH0);
        const uint32_t count = high * 256 + low;
        // A period ended while the count was read: read it again, and let
        // no one take the wait's ticks left from the reading thrown away.
        if (period_count != p) {
            wait_left = 0;
            continue;
        }
        return (static_cast<uint32_t>(p) << 16) | ((65536 - count) & 0xFFFF);
    }
}

void deadline_start(deadline& d, ticks duration)
{
    d.start = tb_now();
    d.duration = duration;
}

int deadline_expired(const deadline& d) { return ticks_left(d) == 0 ? 1 : 0; }

// Between its checks the wait only reads the clock, and says how far it
// still has to go.
void tb_wait(ticks duration)
{
    deadline d;
    deadline_start(d, duration);
    for (ticks left = ticks_left(d); left != 0; left = ticks_left(d))
        wait_left = left;
    wait_left = 0;
}

ticks tb_wait_left() { return wait_left; }

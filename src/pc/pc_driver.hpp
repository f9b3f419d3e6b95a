// The adapter driver of a PC as a DOS program drives it: the port's
// registers through the PC's I/O ports, the clock on the 8254's channel 0 in
// mode 2 combined with a count of its periods that a hook on the timer tick
// interrupt INT 1Ch keeps, the break on INT 23h, the port table from the
// BIOS. Built on any machine with those services; a template so that the
// simulator's own PC is called directly on every access.
#pragma once

#include <cstdint>

#include "pc/adapter_driver.hpp"
#include "pc/pc.hpp"

// The time base's state, one for the process: written by the hook, read
// afresh on every reading of the clock.
struct pc_clock_record {
    volatile uint16_t period_count;
    int_handler saved_timer_vector;  // INT 1Ch's handler before clock_start
    uint32_t wait_left;              // see pc_clock_wait_left
};
extern pc_clock_record pc_clock;

// The INT 1Ch handler clock_start installs: one more period, then the
// handler that was there before.
void timer_hook();

// The ticks that the wait in progress (clock_wait) still has to run since its
// last reading of the clock; 0 when no wait runs, and while a reading thrown
// away (a period ended during it) is made again. Until that many have
// passed, the wait does nothing but read the clock again (latch command,
// then the count's low and high byte).
uint32_t pc_clock_wait_left();

template <class Machine>
class pc_driver final : public adapter_driver {
public:
    explicit pc_driver(Machine& pc) : machine(pc) {}

    uint16_t port_base(unsigned n) override { return machine.lpt_base(n); }
    bool port_extended(uint16_t base) override { return machine.lpt_extended(base); }
    void lines_write(uint16_t address, uint8_t value) override { machine.port_out(address, value); }
    uint8_t lines_read(uint16_t address) override { return machine.port_in(address); }
    uint8_t lines_read_repeat(uint16_t address, unsigned count) override
    {
        return machine.port_in_repeat(address, count);
    }

    // Mode 2 runs the count once per period from 65536 down to 1, so that
    // 65536 minus the count is the position within the period.
    void clock_start() override
    {
        set_timer_mode(0x34);
        pc_clock.saved_timer_vector = machine.vector_get(INT_TIMER_TICK);
        machine.vector_set(INT_TIMER_TICK, timer_hook);
    }
    // The timer goes back to its standard mode 3 even when it was never
    // started; the vector only when one was saved.
    void clock_stop() override
    {
        set_timer_mode(0x36);
        if (pc_clock.saved_timer_vector != nullptr)
            machine.vector_set(INT_TIMER_TICK, pc_clock.saved_timer_vector);
    }
    uint32_t clock_now() override;
    // Between its checks the wait only reads the clock, and says how far it
    // still has to go.
    void clock_wait(uint32_t duration) override
    {
        const uint32_t start = clock_now();
        for (uint32_t left = ticks_left(start, duration); left != 0; left = ticks_left(start, duration))
            pc_clock.wait_left = left;
        pc_clock.wait_left = 0;
    }

    void break_set(break_handler handler) override { machine.vector_set(INT_CTRL_BREAK, handler); }
    break_handler break_get() override { return machine.vector_get(INT_CTRL_BREAK); }

private:
    void set_timer_mode(uint8_t control_word)
    {
        machine.port_out(PIT_PORT_CMD, control_word);
        machine.port_out(PIT_PORT_CH0, 0x00);
        machine.port_out(PIT_PORT_CH0, 0x00);
    }
    // 0 once `duration` has passed since `start`: elapsed is taken modulo 2^32.
    uint32_t ticks_left(uint32_t start, uint32_t duration)
    {
        const uint32_t elapsed = clock_now() - start;
        return elapsed >= duration ? 0 : duration - elapsed;
    }

    Machine& machine;
};

// High half: the period count; low half: the ticks into the period. A
// period that ended while the count was read is read again, and no one may
// take the wait's ticks left from the reading thrown away.
template <class Machine>
uint32_t pc_driver<Machine>::clock_now()
{
    for (;;) {
        const uint16_t p = pc_clock.period_count;
        machine.port_out(PIT_PORT_CMD, 0x00);
        const unsigned low = machine.port_in(PIT_PORT_CH0);
        const unsigned high = machine.port_in(PIT_PORT_CH0);
        const uint32_t count = high * 256 + low;
        if (pc_clock.period_count != p) {
            pc_clock.wait_left = 0;
            continue;
        }
        return (static_cast<uint32_t>(p) << 16) | ((65536 - count) & 0xFFFF);
    }
}

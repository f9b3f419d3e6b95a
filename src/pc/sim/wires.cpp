// Levels on the connector: a line is high while the port drives it high,
// nothing beside the port pulls it low (open collector) and no fault keeps
// it from rising; and who hears of a change.
#include "pc/sim/wires.hpp"

#include <bit>

connector::connector(uint16_t levels) : driven(levels), level(levels) {}

void connector::listen(wire_listener& listener, uint16_t lines)
{
    subscribers.at(subscriber_count++) = {&listener, lines, 0};
    listened = static_cast<uint16_t>(listened | lines);
}

void connector::add_fault(uint16_t line, wire_fault& fault)
{
    faults.at(static_cast<size_t>(std::countr_zero(line))) = &fault;
    faulted |= line;
}

void connector::drive(uint64_t time_ns, uint16_t levels)
{
    const uint16_t changed = static_cast<uint16_t>(levels ^ driven);
    driven = levels;
    if (changed != 0)
        settle(time_ns, changed);
}

// An output says so after every change of the chip's pins, mostly with
// nothing new: then nothing can change. A line with no fault that no one
// listens to (MISO in a run without a trace) just takes its level.
void connector::pull_low(uint64_t time_ns, uint16_t line, bool low)
{
    const auto now_pulled = static_cast<uint16_t>(low ? pulled | line : pulled & ~line);
    if (now_pulled == pulled)
        return;
    pulled = now_pulled;
    if (((faulted | listened) & line) == 0) {
        const auto now = static_cast<uint16_t>(driven & ~pulled & ~shorted & line);
        level = static_cast<uint16_t>((level & ~line) | now);
        return;
    }
    settle(time_ns, line);
}

void connector::short_low(uint64_t time_ns, uint16_t line)
{
    shorted = static_cast<uint16_t>(shorted | line);
    settle(time_ns, line);
}

// `lines` may have changed; those that did are told to their listeners.
// A line no one listens to (MISO, but for the trace) has nothing to tell.
void connector::settle(uint64_t time_ns, uint16_t lines)
{
    const uint16_t now = resolve(time_ns, lines);
    const uint16_t changed = static_cast<uint16_t>((now ^ level) & lines);
    if (changed == 0)
        return;
    level ^= changed;
    if ((changed & listened) == 0)
        return;
    told_more = true;
    for (size_t i = 0; i < subscriber_count; ++i)
        subscribers[i].pending = static_cast<uint16_t>(subscribers[i].pending | (subscribers[i].lines & changed));
    if (!telling)
        tell(time_ns);
}

// What `lines` carry now; a fault is asked only about a line that would rise.
uint16_t connector::resolve(uint64_t time_ns, uint16_t lines)
{
    const uint16_t now = static_cast<uint16_t>(driven & ~pulled & ~shorted);
    const uint16_t rising = static_cast<uint16_t>(now & ~level & lines & faulted);
    return rising != 0 ? ask_faults(time_ns, now, rising) : now;
}

uint16_t connector::ask_faults(uint64_t time_ns, uint16_t now, uint16_t rising)
{
    while (rising != 0) {
        const int bit = std::countr_zero(rising);
        rising = static_cast<uint16_t>(rising & (rising - 1));
        if (faults[static_cast<size_t>(bit)]->stops_rise(time_ns))
            now = static_cast<uint16_t>(now & ~(1u << bit));
    }
    return now;
}

// A listener that changes a line (the chip driving MISO after an SCK edge)
// has it told to the others from here, the first in order first: the round
// starts again after such a change; else the listeners before the next one
// have nothing new to hear.
void connector::tell(uint64_t time_ns)
{
    telling = true;
    for (size_t i = 0; i < subscriber_count;) {
        subscriber& s = subscribers[i];
        if (s.pending == 0) {
            ++i;
            continue;
        }
        const uint16_t changed = s.pending;
        s.pending = 0;
        told_more = false;
        s.listener->wires_changed(time_ns, changed);
        i = told_more ? 0 : i + 1;
    }
    telling = false;
}

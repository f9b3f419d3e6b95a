// The adapter's connector lines as wires. The port drives each one; an
// output beside it (the chip's MISO) may pull it low, a fault on it (a
// short) may keep it from rising. Whoever cares about a line listens to it:
// the chip in its socket, the faults, the trace. The lines that one port
// write changes take their new levels together, and only then does each
// listener hear, once, in the order they began to listen, as on the
// connector where a register's bits change at the same instant.
//
// The wiring (SCK = pin 1, MOSI = pin 14, MISO = pin 16, RESET = pin 2) is
// this model's own copy, apart from the programmer's (link/port_lines.hpp)
// on purpose: it is what the programmer is tested against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/adapter_lines.hpp"

class wire_listener {
public:
    // Lines it listens to changed at `time_ns` (`changed`: their bits); every
    // line already has its new level.
    virtual void wires_changed(uint64_t time_ns, uint16_t changed) = 0;

protected:
    ~wire_listener() = default;
};

class wire_fault {
public:
    // The line would rise at `time_ns`: true keeps it low.
    virtual bool stops_rise(uint64_t time_ns) = 0;

protected:
    ~wire_fault() = default;
};

class connector {
public:
    // The port drives `levels` from before time 0; nothing pulls or holds a line yet.
    explicit connector(uint16_t levels);

    // `listener` hears of changes on `lines` from now on; it must outlive the connector.
    void listen(wire_listener& listener, uint16_t lines);
    // `fault` decides each rise of `line` from now on.
    void add_fault(uint16_t line, wire_fault& fault);

    // The port drives `levels` from `time_ns` on.
    void drive(uint64_t time_ns, uint16_t levels);
    // As drive, for a caller that is the only listener and knows that no
    // line has a fault or a short: the lines that changed are returned,
    // for it to hear, instead of being told. Without faults every line
    // carries what is driven and not pulled low.
    uint16_t drive_untold(uint16_t levels)
    {
        driven = levels;
        const auto now = static_cast<uint16_t>(driven & ~pulled);
        const auto changed = static_cast<uint16_t>(now ^ level);
        level = now;
        return changed;
    }
    // An output beside the port pulls `line` low, or lets it go, from `time_ns` on.
    void pull_low(uint64_t time_ns, uint16_t line, bool low);
    // `line` is shorted to ground from `time_ns` on, whatever drives or lets it go.
    void short_low(uint64_t time_ns, uint16_t line);

    uint16_t levels() const { return level; }
    bool high(uint16_t line) const { return (level & line) != 0; }

private:
    struct subscriber {
        wire_listener* listener;
        uint16_t lines;
        uint16_t pending;  // changed lines it has not heard of yet
    };

    void settle(uint64_t time_ns, uint16_t lines);
    uint16_t resolve(uint64_t time_ns, uint16_t lines);
    // Out of line: a fault may note that it strikes, which would make every
    // change save registers for it.
    [[gnu::noinline]] uint16_t ask_faults(uint64_t time_ns, uint16_t now, uint16_t rising);
    void tell(uint64_t time_ns);

    uint16_t driven;       // what the port drives
    uint16_t pulled = 0;   // what outputs beside it pull low
    uint16_t shorted = 0;  // what a short holds low
    uint16_t level;        // what is on the lines
    std::array<wire_fault*, 16> faults{};  // by bit number
    uint16_t faulted = 0;                  // the lines that have one
    std::array<subscriber, 4> subscribers{};
    std::size_t subscriber_count = 0;
    uint16_t listened = 0;  // the lines someone listens to
    bool telling = false;
    bool told_more = false;  // a listener being told changed a line someone listens to
};

// The faults a real setup can have on the adapter's wires. Each strikes
// once the SCK line has risen so many times in the run, or, for a stray
// pulse on SCK, once RESET first falls.
#pragma once

#include <cstdint>

#include "pc/sim/chip_socket.hpp"
#include "pc/sim/event_log.hpp"
#include "pc/sim/wires.hpp"

constexpr uint64_t NO_FAULT = UINT64_MAX;

struct adapter_faults {
    uint64_t short_sck_after = NO_FAULT;  // then SCK stays low: a short or a dead buffer
    uint64_t pull_chip_after = NO_FAULT;  // then the chip leaves its socket
    bool stray_sck = false;               // noise gives SCK a pulse as RESET first falls
    uint64_t lose_sck_after = NO_FAULT;   // then the chip misses one SCK pulse: a cable that loses an edge
    bool miso_low = false;                // MISO shorted to ground from the start
    uint64_t flip_miso_after = NO_FAULT;  // then one bit on MISO is flipped: noise
};

// The port's edges reach the line until the short strikes; from then on
// the line stays low whatever the port drives.
class sck_short final : public wire_fault {
public:
    sck_short(uint64_t after, event_log& log);
    bool stops_rise(uint64_t time_ns) override;

private:
    uint64_t rises_left;
    bool struck = false;
    event_log& log;
};

// The chip leaves with the first change of its pins after the last rise
// it was to see, which is SCK's fall in a transfer: MISO then changes where
// it would anyway.
class chip_pull final : public wire_listener {
public:
    // Listens to the chip's pins from now on; after 0 rises the chip leaves
    // at once, before it sees anything.
    chip_pull(uint64_t after, connector& wires, chip_socket& socket);

    void wires_changed(uint64_t time_ns, uint16_t changed) override;

private:
    uint64_t after;
    uint64_t rises = 0;
    bool leave_next = false;
    const connector& wires;
    chip_socket& socket;
};

// The first fall of RESET is followed by a pulse on the chip's SCK pin that
// the port never drove: 1 ms later SCK is high for 1 ms, long enough for
// the chip to take a bit on any clock it runs on, well before a programmer's
// first instruction.
class sck_stray final : public wire_listener {
public:
    sck_stray(connector& wires, chip_socket& socket);

    void wires_changed(uint64_t time_ns, uint16_t changed) override;

private:
    const connector& wires;
    chip_socket& socket;
    bool struck = false;
};

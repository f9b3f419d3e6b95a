// The adapter's socket: the chip's RESET, SCK and MOSI pins on the lines,
// its MISO output pulling that line low, the chip leaving it, and another
// chip put in its place.
#pragma once

#include <cstdint>

#include "pc/sim/sim_chip.hpp"
#include "pc/sim/event_log.hpp"
#include "pc/sim/wires.hpp"

constexpr uint16_t LINE_CHIP_INPUTS = LINE_RESET | LINE_SCK | LINE_MOSI;

class chip_socket final : public wire_listener {
public:
    // `chip` (nullptr: the socket is empty), `wires` and `log` must outlive the socket.
    chip_socket(connector& wires, sim_chip* chip, event_log& log);

    // The chip gets the levels the run found at `time_ns` and hears every change from then on.
    void plug_in(uint64_t time_ns);
    // The chip keeps its memories but for what it was writing when its supply
    // went; it sees nothing more and drives nothing.
    void pull_out(uint64_t time_ns);
    // As pull_out, by a hand that takes a chip it has seen done.
    void take_out(uint64_t time_ns);
    // `next` (it must outlive its time in the socket) goes into the empty
    // socket at `time_ns` and gets the lines' levels; the faults strike
    // after so many rises of SCK from now, UINT64_MAX for none.
    void place(sim_chip& next, uint64_t time_ns, uint64_t lose_after, uint64_t flip_after_rises);
    // The chip in the socket, nullptr while it is empty.
    const sim_chip* held() const { return chip; }
    // The chip misses the SCK pulse after the first `after` rises: the
    // line rises and falls, the chip's pin stays low (a cable that loses an
    // edge).
    void lose_sck_pulse(uint64_t after);
    // Between the fall after the first `after` rises of SCK and the next
    // rise, MISO shows the opposite of what the chip drives: one bit flipped
    // on the line, as by noise.
    void flip_miso_bit(uint64_t after);
    // The chip's SCK pin high from `rise_ns` to `fall_ns` whatever the line
    // says, the other pins as they are; before any other change of its pins.
    void stray_pulse(uint64_t rise_ns, uint64_t fall_ns);

    void wires_changed(uint64_t time_ns, uint16_t changed) override;

private:
    void give_pins(uint64_t time_ns);
    // A fault strikes now: out of line, so that the pins' way saves no registers for its note.
    [[gnu::noinline]] void start_hiding(uint64_t time_ns);
    [[gnu::noinline]] void start_flipping(uint64_t time_ns);
    void leave(uint64_t time_ns);

    connector& wires;
    sim_chip* chip;
    event_log& log;
    uint64_t lose_at = 0;  // the rise the chip misses, from 1; 0: none
    uint64_t rises = 0;
    bool sck_was_high = false;
    bool hiding = false;   // the pulse the chip misses is on the line
    uint64_t flip_after = 0;  // the rises before MISO's flipped bit; 0: none
    bool flipping = false;
};

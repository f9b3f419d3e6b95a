// Connecting the chip to the lines: what it is given and what it drives back.
#include "pc/sim/chip_socket.hpp"

chip_socket::chip_socket(connector& lines, sim_chip* socket, event_log& events)
    : wires(lines), chip(socket), log(events)
{
}

void chip_socket::plug_in(uint64_t time_ns)
{
    wires.listen(*this, LINE_CHIP_INPUTS);
    give_pins(time_ns);
}

void chip_socket::pull_out(uint64_t time_ns)
{
    if (chip == nullptr)
        return;
    log.note(time_ns, "fault: the chip leaves its socket, MISO floats high");
    leave(time_ns);
}

void chip_socket::take_out(uint64_t time_ns)
{
    if (chip == nullptr)
        return;
    log.note(time_ns, "the hand takes the chip out, MISO floats high");
    leave(time_ns);
}

void chip_socket::leave(uint64_t time_ns)
{
    chip->power_off(time_ns);
    chip = nullptr;
    wires.pull_low(time_ns, LINE_MISO, false);
}

// The fault counts start again with each chip: each one's are its own.
// UINT64_MAX rises, one past it, is the 0 that means none.
void chip_socket::place(sim_chip& next, uint64_t time_ns, uint64_t lose_after, uint64_t flip_after_rises)
{
    chip = &next;
    rises = 0;
    hiding = false;
    flipping = false;
    lose_sck_pulse(lose_after);
    flip_miso_bit(flip_after_rises);
    give_pins(time_ns);
}

void chip_socket::stray_pulse(uint64_t rise_ns, uint64_t fall_ns)
{
    if (chip == nullptr)
        return;
    log.note(rise_ns, "fault: a stray pulse on SCK, 1 ms long");
    const bool reset = wires.high(LINE_RESET);
    const bool mosi = wires.high(LINE_MOSI);
    chip->pins(rise_ns, reset, true, mosi);
    // RESET has just fallen: the chip drives nothing yet.
    chip->pins(fall_ns, reset, wires.high(LINE_SCK), mosi);
}

void chip_socket::lose_sck_pulse(uint64_t after) { lose_at = after + 1; }

void chip_socket::flip_miso_bit(uint64_t after) { flip_after = after + 1; }

void chip_socket::wires_changed(uint64_t time_ns, uint16_t) { give_pins(time_ns); }

void chip_socket::start_hiding(uint64_t time_ns)
{
    hiding = true;
    log.note(time_ns, "fault: the chip misses this SCK pulse");
}

void chip_socket::start_flipping(uint64_t time_ns)
{
    flipping = true;
    log.note(time_ns, "fault: MISO shows one bit flipped");
}

// The chip's output changes only when its pins do.
void chip_socket::give_pins(uint64_t time_ns)
{
    const bool sck = wires.high(LINE_SCK);
    if (sck && !sck_was_high && ++rises == lose_at)
        start_hiding(time_ns);
    hiding = hiding && sck;
    if (!sck && sck_was_high && rises + 1 == flip_after)
        start_flipping(time_ns);
    flipping = flipping && !sck;
    sck_was_high = sck;
    if (chip == nullptr)
        return;
    chip->pins(time_ns, wires.high(LINE_RESET), sck && !hiding, wires.high(LINE_MOSI));
    wires.pull_low(time_ns, LINE_MISO, (chip->miso(time_ns) == miso_drive::low) != flipping);
}

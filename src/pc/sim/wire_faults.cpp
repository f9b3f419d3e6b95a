// The short on SCK and the chip pulled from its socket, counting SCK's
// rises, and the stray pulse on SCK.
#include "pc/sim/wire_faults.hpp"

sck_short::sck_short(uint64_t after, event_log& events) : rises_left(after), log(events) {}

bool sck_short::stops_rise(uint64_t time_ns)
{
    if (struck)
        return true;
    if (rises_left != 0) {
        --rises_left;
        return false;
    }
    struck = true;
    log.note(time_ns, "fault: the adapter holds SCK low from now on");
    return true;
}

chip_pull::chip_pull(uint64_t rises_seen, connector& lines, chip_socket& holder)
    : after(rises_seen), wires(lines), socket(holder)
{
    lines.listen(*this, LINE_CHIP_INPUTS);
    if (after == 0)
        socket.pull_out(0);
}

void chip_pull::wires_changed(uint64_t time_ns, uint16_t changed)
{
    if (leave_next) {
        socket.pull_out(time_ns);
        return;
    }
    if ((changed & LINE_SCK) != 0 && wires.high(LINE_SCK))
        ++rises;
    leave_next = rises >= after;
}

sck_stray::sck_stray(connector& lines, chip_socket& holder) : wires(lines), socket(holder)
{
    lines.listen(*this, LINE_RESET);
}

void sck_stray::wires_changed(uint64_t time_ns, uint16_t)
{
    constexpr uint64_t PULSE_NS = 1000000;
    if (struck || wires.high(LINE_RESET))
        return;
    struck = true;
    socket.stray_pulse(time_ns + PULSE_NS, time_ns + 2 * PULSE_NS);
}

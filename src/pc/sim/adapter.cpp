// The order the parts join the lines in is the order they hear a change in:
// a pulled chip leaves before it sees the change, and the trace records the
// lines after the chip has answered on MISO.
#include "pc/sim/adapter.hpp"

namespace {

// What a bare port's pins meet: no line at all.
constexpr sim_cable NOTHING_PLUGGED = {"none", {}, 0};

}  // namespace

sim_adapter::sim_adapter(const adapter_setup& setup, chip_state& state, event_log& log,
                         vcd_trace* trace)
    : wiring(setup.cable != nullptr ? *setup.cable : NOTHING_PLUGGED),
      wires(parport_drive(state, wiring)),
      port(setup.base, state, wires, wiring),
      chip_model(setup.chip && setup.cable != nullptr && setup.sequence == nullptr
                     ? std::optional<sim_chip>(std::in_place, state, log, setup.conditions)
                     : std::nullopt),
      socket(wires, chip_model ? &*chip_model : nullptr, log)
{
    if (setup.ecp)
        port.add_ecr(log);
    if (setup.cable == nullptr)
        return;
    if (setup.faults.short_sck_after != NO_FAULT) {
        short_fault.emplace(setup.faults.short_sck_after, log);
        wires.add_fault(LINE_SCK, *short_fault);
    }
    if (setup.faults.pull_chip_after != NO_FAULT)
        pull_fault.emplace(setup.faults.pull_chip_after, wires, socket);
    if (setup.faults.lose_sck_after != NO_FAULT)
        socket.lose_sck_pulse(setup.faults.lose_sck_after);
    if (setup.faults.flip_miso_after != NO_FAULT)
        socket.flip_miso_bit(setup.faults.flip_miso_after);
    if (setup.faults.miso_low)
        wires.short_low(0, LINE_MISO);
    socket.plug_in(0);
    if (setup.sequence != nullptr) {
        hand.emplace(*setup.sequence, socket, wires, log, setup.conditions, setup.faults);
        hand->advance(0);
    }
    // After the socket, so that the chip has seen RESET fall first.
    if (setup.faults.stray_sck)
        stray_fault.emplace(wires, socket);
    if (trace != nullptr)
        tracer.emplace(*trace, wires, *setup.cable);
    plain = setup.short_way && !short_fault && !pull_fault && !stray_fault && !setup.faults.miso_low &&
            !hand && !tracer;
}

void sim_adapter::end_of_run(uint64_t time_ns)
{
    if (chip_model)
        chip_model->end_of_run(time_ns);
    if (hand)
        hand->end_of_run(time_ns);
}

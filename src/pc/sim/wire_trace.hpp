// The connector's lines into a trace: the levels they carry from now on,
// then every change.
#pragma once

#include "pc/sim/wires.hpp"
#include "pc/vcd_trace.hpp"

class wire_trace final : public wire_listener {
public:
    // Both must outlive the listener.
    wire_trace(vcd_trace& into, connector& lines) : trace(into), wires(lines)
    {
        trace.start(lines.levels());
        lines.listen(*this, LINE_ALL);
    }
    void wires_changed(uint64_t time_ns, uint16_t) override { trace.change(time_ns, wires.levels()); }

private:
    vcd_trace& trace;
    const connector& wires;
};

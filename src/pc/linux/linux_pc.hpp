// The real PC on Linux: the chosen parallel port's three registers reached
// through a port_io, and the system timer and interrupt vectors emulated with
// the shared 8254 and vector models on a CLOCK_MONOTONIC tick clock. The
// machine's own timer is never touched.
#pragma once

#include <cstdint>
#include <memory>

#include "pc/linux/lpt_table.hpp"
#include "pc/linux/port_io.hpp"
#include "pc/linux/port_trace.hpp"
#include "pc/pc_board.hpp"

class linux_pc final : public pc_board {
public:
    // Ticks count from now; no port is reached until attach.
    explicit linux_pc(const lpt_table& table);

    // From now on the registers base, base + 1 and base + 2 go through `io`.
    void attach(uint16_t base, std::unique_ptr<port_io> io);
    // Every access to the attached registers from now on goes into `trace`
    // too, which starts at the levels they hold now; it must outlive the PC.
    void trace_to(port_trace& trace);

    // The timer ports 0x40 and 0x43 reach the emulated 8254, the attached
    // registers (and the ECR of a port listed with it) their port; any other access is not carried out (a write is
    // dropped, a read gives 0xFF).
    void port_out(uint16_t address, uint8_t value) override;
    uint8_t port_in(uint16_t address) override;

private:
    uint64_t now_ticks() const;
    bool is_register(uint16_t address) const;

    uint64_t start_ns;
    uint16_t base = 0;
    std::unique_ptr<port_io> io;
    port_trace* trace = nullptr;
};

// The real port's lines as the simulator's trace records its connector: the
// data and control registers as written, MISO as the control register read
// it, each change stamped with the monotonic clock since the trace began.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pc/vcd_trace.hpp"

class port_trace {
public:
    port_trace() = default;
    port_trace(const port_trace&) = delete;
    port_trace& operator=(const port_trace&) = delete;

    // 0: `path` is created and time 0 is now. 1: `error` says why not.
    int open(const std::string& path, std::string& error);
    // The port at `base` and the levels its registers hold now, at time 0.
    void start(uint16_t base, uint8_t data, uint8_t control);
    // An access to the port's registers at `now_ns` on the monotonic clock.
    void written(uint64_t now_ns, uint16_t address, uint8_t value);
    void read(uint64_t now_ns, uint16_t address, uint8_t value);
    // 0: every change is in the file. 1: `error` says what failed.
    int finish(uint64_t now_ns, std::string& error);

private:
    uint16_t pins() const;

    std::optional<vcd_trace> trace;
    uint64_t start_ns = 0;
    uint16_t base = 0;
    uint8_t data = 0;
    uint8_t control = 0;  // as written
    bool miso = true;     // as last read
};

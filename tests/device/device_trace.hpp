// Runs one device operation on a fresh simulated PC, optionally with the
// adapter's SCK failing at a given edge of the operation, and tells what the
// wires and the port saw: the instructions clocked out and, in the order they
// happened, the waits, the clock's time-outs and the data-register writes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "device/device_context.hpp"
#include "link/time_base.hpp"

struct device_step {
    enum kind_t {
        WAIT,     // no access to the adapter's port for at least a millisecond
        TIMEOUT,  // SCK raised and polled for at least a millisecond without reading high
        DATA,     // a data-register write
    } kind;
    uint32_t value;  // ticks, or the value written
};
device_step wait_of(ticks duration);
device_step timeout_of(ticks duration);
device_step data_of(uint8_t value);
// A measured wait or time-out matches when it lasted at least as long and
// only a few port accesses longer.
bool operator==(const device_step& measured, const device_step& expected);
void PrintTo(const device_step& step, std::ostream* out);

using instruction = std::array<uint8_t, 4>;

struct device_trace {
    int status;
    std::vector<instruction> sent;  // only those whose 32 SCK edges all rose
    std::vector<device_step> steps;
};

constexpr unsigned NO_FAILURE = 0;

struct device_setup {
    bool entered = true;            // programming mode entered before the operation
    unsigned fail_at = NO_FAILURE;  // the operation's SCK edge (1 = its first) that stays low
};

struct device_expect {
    int status;
    std::vector<instruction> sent;
    std::vector<device_step> steps;
};

// The chip the operation meets holds `flash` and `eeprom` from address 0 on,
// the rest erased. The time base is installed around the operation, and
// entry, where the setup asks for it, is made in `device`.
device_trace run_device_op(device_context& device, const device_setup& setup,
                           const std::vector<uint8_t>& flash, const std::vector<uint8_t>& eeprom,
                           const std::function<int()>& op);

void expect_device_trace(const device_trace& trace, const device_expect& expected);

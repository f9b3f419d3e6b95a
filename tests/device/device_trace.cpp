// The accesses to the adapter's port after the operation began are read in
// order. A control write with SCK high is one bit on MOSI once SCK reads
// back high; when it does not, its polling (until the next write) is the
// clock's time-out. A gap between two accesses (or before the operation
// returned) is a wait, and every data-register write is noted as it came.
#include "device/device_trace.hpp"

#include <gtest/gtest.h>

#include <iomanip>

#include "device/programming.hpp"
#include "link/cables.hpp"
#include "link/port_lines.hpp"
#include "support/sim_bench.hpp"

namespace {

constexpr uint16_t DATA = 0x378;
constexpr uint16_t CTRL = 0x37A;
constexpr uint64_t MIN_PAUSE_NS = 1000000;
constexpr uint32_t SLACK_TICKS = 50;

// Programming Enable's 32 edges come before the operation's own.
constexpr unsigned ENTRY_EDGES = 32;

bool on_adapter_port(uint16_t address) { return address >= DATA && address <= CTRL; }

ticks ticks_between(uint64_t from_ns, uint64_t to_ns)
{
    return static_cast<ticks>(ns_to_ticks(to_ns - from_ns));
}

class decoder {
public:
    decoder(device_trace& into, uint64_t start_ns) : trace(into), last_ns(start_ns) {}

    void access(const port_access& a)
    {
        if (a.write)
            end_raise();
        note_pause(a.time_ns);
        if (a.write && a.address == DATA)
            trace.steps.push_back(data_of(a.value));
        if (a.address != CTRL)
            return;
        const bool sck_pin = ((a.value ^ LPT_CONTROL_INVERTED) & default_cable().sck.bit) != 0;
        if (a.write)
            control_written(a.time_ns, sck_pin, ((a.value ^ LPT_CONTROL_INVERTED) & default_cable().mosi.bit) != 0);
        else if (raised && sck_pin)
            clocked();
        else
            last_poll_ns = a.time_ns;
    }

    void end(uint64_t time_ns)
    {
        end_raise();
        note_pause(time_ns);
    }

private:
    void note_pause(uint64_t time_ns)
    {
        if (time_ns - last_ns >= MIN_PAUSE_NS)
            trace.steps.push_back(wait_of(ticks_between(last_ns, time_ns)));
        last_ns = time_ns;
    }

    void control_written(uint64_t time_ns, bool sck_pin, bool mosi_pin)
    {
        if (sck_pin) {
            raised = true;
            raised_ns = last_poll_ns = time_ns;
            mosi = mosi_pin;
        }
    }

    // A raise not read back high ends with the next write, or the operation,
    // and lasted until the last poll of SCK.
    void end_raise()
    {
        if (raised && last_poll_ns - raised_ns >= MIN_PAUSE_NS)
            trace.steps.push_back(timeout_of(ticks_between(raised_ns, last_poll_ns)));
        raised = false;
    }

    void clocked()
    {
        raised = false;
        uint8_t& byte = current[bits / 8 % 4];
        byte = static_cast<uint8_t>(byte << 1 | (mosi ? 1 : 0));
        if (++bits % 32 == 0) {
            trace.sent.push_back(current);
            current = {};
        }
    }

    device_trace& trace;
    uint64_t last_ns;
    bool raised = false;  // default_cable().sck.bit raised, not yet read back high
    uint64_t raised_ns = 0;
    uint64_t last_poll_ns = 0;
    bool mosi = false;
    unsigned bits = 0;
    instruction current{};
};

}  // namespace

device_step wait_of(ticks duration) { return {device_step::WAIT, duration}; }
device_step timeout_of(ticks duration) { return {device_step::TIMEOUT, duration}; }
device_step data_of(uint8_t value) { return {device_step::DATA, value}; }

bool operator==(const device_step& measured, const device_step& expected)
{
    if (measured.kind != expected.kind)
        return false;
    if (measured.kind == device_step::DATA)
        return measured.value == expected.value;
    return measured.value >= expected.value && measured.value < expected.value + SLACK_TICKS;
}

void PrintTo(const device_step& step, std::ostream* out)
{
    if (step.kind == device_step::WAIT)
        *out << "wait " << step.value << " ticks";
    else if (step.kind == device_step::TIMEOUT)
        *out << "time-out " << step.value << " ticks";
    else
        *out << "data 0x" << std::hex << std::uppercase << std::setw(2) << std::setfill('0')
             << step.value << std::dec;
}

device_trace run_device_op(device_context& device, const device_setup& setup,
                           const std::vector<uint8_t>& flash, const std::vector<uint8_t>& eeprom,
                           const std::function<int()>& op)
{
    sim_config config;
    if (setup.fail_at != NO_FAILURE)
        config.short_sck_after = (setup.entered ? ENTRY_EDGES : 0) + setup.fail_at - 1;
    sim_bench bench(config);
    device.link = bench_link();
    device.frame = {};
    std::copy(flash.begin(), flash.end(), bench.state.flash.begin());
    std::copy(eeprom.begin(), eeprom.end(), bench.state.eeprom.begin());
    tb_install();
    if (setup.entered) {
        EXPECT_EQ(enter_programming(device), 0) << "the failing edge comes after entry";
    }

    device_trace trace{0, {}, {}};
    const std::vector<port_access>& accesses = bench.pc->accesses();
    const size_t first = accesses.size();
    decoder wires(trace, bench.pc->now_ns());
    trace.status = op();
    const uint64_t end = bench.pc->now_ns();
    tb_remove();

    for (size_t i = first; i < accesses.size() && accesses[i].time_ns <= end; ++i)
        if (on_adapter_port(accesses[i].address))
            wires.access(accesses[i]);
    wires.end(end);
    return trace;
}

void expect_device_trace(const device_trace& trace, const device_expect& expected)
{
    EXPECT_EQ(trace.status, expected.status);
    EXPECT_EQ(trace.sent, expected.sent);
    EXPECT_EQ(trace.steps, expected.steps);
}

// The control register's pins 1, 14 and 17 are inverted from their bits,
// and the MISO bit of a write says nothing of the pin, which the chip may
// pull low: only a read shows it.
#include "pc/linux/port_trace.hpp"

#include "pc/pc_timer.hpp"

namespace {

constexpr uint8_t CONTROL_INVERTED = 0x0B;
constexpr uint8_t CONTROL_OUTPUTS = LINE_SCK | LINE_MOSI | LINE_CTL3;
constexpr uint16_t DATA_REGISTER = 0;
constexpr uint16_t CONTROL_REGISTER = 2;

}  // namespace

int port_trace::open(const std::string& path, std::string& error)
{
    start_ns = monotonic_ns();
    trace.emplace("lpt1200", "the port's lines as written, MISO as read; time 0 is " +
                                 std::to_string(start_ns) + " ns of CLOCK_MONOTONIC");
    return trace->open(path, error);
}

void port_trace::start(uint16_t port_base, uint8_t data_now, uint8_t control_now)
{
    base = port_base;
    data = data_now;
    control = control_now;
    miso = ((control_now ^ CONTROL_INVERTED) & LINE_MISO) != 0;
    trace->start(pins());
}

uint16_t port_trace::pins() const
{
    return static_cast<uint16_t>(((control ^ CONTROL_INVERTED) & CONTROL_OUTPUTS) |
                                 (miso ? LINE_MISO : 0) | data << 8);
}

void port_trace::written(uint64_t now_ns, uint16_t address, uint8_t value)
{
    const auto reg = static_cast<uint16_t>(address - base);
    if (reg == DATA_REGISTER)
        data = value;
    else if (reg == CONTROL_REGISTER)
        control = value;
    else
        return;
    trace->change(now_ns - start_ns, pins());
}

void port_trace::read(uint64_t now_ns, uint16_t address, uint8_t value)
{
    if (static_cast<uint16_t>(address - base) != CONTROL_REGISTER)
        return;
    miso = ((value ^ CONTROL_INVERTED) & LINE_MISO) != 0;
    trace->change(now_ns - start_ns, pins());
}

int port_trace::finish(uint64_t now_ns, std::string& error)
{
    return trace->finish(now_ns - start_ns, error);
}

// The parallel port's registers and pins; the cable's wiring says which
// line each pin meets.
#include "pc/sim/parport.hpp"

#include <string>

#include "pc/text.hpp"

namespace {

constexpr uint8_t STATUS_READ_ONES = 0x07;  // reserved, read high
constexpr uint8_t ECR_WRITABLE = 0xFC;   // the mode and three enables; the FIFO's state is read only
constexpr uint8_t ECR_FIFO_EMPTY = 0x01;

const char* const MODE_NAMES[] = {"standard", "PS/2", "FIFO", "ECP", "EPP", "reserved", "test", "configuration"};

std::string mode_text(uint8_t ecr)
{
    return std::string(MODE_NAMES[ecr >> 5]) + " (ECR " + hex_text(ecr, 2) + ")";
}

}  // namespace

parport::parport(uint16_t at, chip_state& saved, connector& lines, const port_wiring& cable)
    : base(at), state(saved), wires(lines), wiring(cable)
{
}

void parport::add_ecr(event_log& log) { ecr_log = &log; }

void parport::write_ecr(uint64_t time_ns, uint8_t value)
{
    const uint8_t now = static_cast<uint8_t>((value & ECR_WRITABLE) | ECR_FIFO_EMPTY);
    if ((now ^ ecr) >> 5 != 0)
        ecr_log->note(time_ns, "port: mode " + mode_text(ecr) + " set to " + mode_text(now));
    ecr = now;
}

void parport::write(uint64_t time_ns, uint16_t address, uint8_t value)
{
    const int levels = take(time_ns, address, value);
    if (levels >= 0)
        wires.drive(time_ns, static_cast<uint16_t>(levels));
}

int parport::take_other(uint64_t time_ns, uint16_t reg, uint8_t value)
{
    if (reg == PARPORT_ECR)
        write_ecr(time_ns, value);
    return -1;
}

uint8_t parport::read_other(uint16_t reg) const
{
    if (reg == PARPORT_ECR)
        return ecr;
    if (reg == PARPORT_DATA)
        return data_to_pins() ? state.data_latch : 0xFF;
    return static_cast<uint8_t>((wiring.status_pins(wires.levels()) ^ PARPORT_STATUS_INVERT) | STATUS_READ_ONES);
}


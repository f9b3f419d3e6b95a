// The parallel port's registers and pins; the cable's wiring says which
// line each pin meets.
#include "pc/sim/parport.hpp"

#include <string>

#include "pc/text.hpp"

namespace {

constexpr uint16_t REG_DATA = 0;

constexpr uint8_t STATUS_READ_ONES = 0x07;  // reserved, read high
constexpr uint8_t ECR_WRITABLE = 0xFC;   // the mode and three enables; the FIFO's state is read only
constexpr uint8_t ECR_FIFO_EMPTY = 0x01;
constexpr unsigned FIFO_MODES_FROM = 2;  // modes 010 on: FIFO, ECP, EPP, test, configuration

const char* const MODE_NAMES[] = {"standard", "PS/2", "FIFO", "ECP", "EPP", "reserved", "test", "configuration"};

std::string mode_text(uint8_t ecr)
{
    return std::string(MODE_NAMES[ecr >> 5]) + " (ECR " + hex_text(ecr, 2) + ")";
}

}  // namespace

uint16_t parport_drive(const chip_state& state, const port_wiring& wiring)
{
    return wiring.drive(state.data_latch, static_cast<uint8_t>(state.ctrl_latch ^ PARPORT_CTRL_INVERT));
}

parport::parport(uint16_t at, chip_state& saved, connector& lines, const port_wiring& cable)
    : base(at), state(saved), wires(lines), wiring(cable)
{
}

void parport::add_ecr(event_log& log) { ecr_log = &log; }

bool parport::data_to_pins() const { return ecr_log == nullptr || (ecr >> 5) < FIFO_MODES_FROM; }

void parport::write_ecr(uint64_t time_ns, uint8_t value)
{
    const uint8_t now = static_cast<uint8_t>((value & ECR_WRITABLE) | ECR_FIFO_EMPTY);
    if ((now ^ ecr) >> 5 != 0)
        ecr_log->note(time_ns, "port: mode " + mode_text(ecr) + " set to " + mode_text(now));
    ecr = now;
}

void parport::write(uint64_t time_ns, uint16_t address, uint8_t value)
{
    uint16_t levels = 0;
    if (take(time_ns, address, value, levels))
        wires.drive(time_ns, levels);
}

bool parport::take(uint64_t time_ns, uint16_t address, uint8_t value, uint16_t& levels)
{
    uint16_t reg = static_cast<uint16_t>(address - base);
    if (reg == PARPORT_ECR) {
        write_ecr(time_ns, value);
        return false;
    }
    if (reg == REG_DATA && !data_to_pins())
        return false;
    if (reg == REG_DATA)
        state.data_latch = value;
    else if (reg == PARPORT_CONTROL)
        state.ctrl_latch = value;
    else
        return false;
    levels = parport_drive(state, wiring);
    return true;
}

uint8_t parport::read_other(uint16_t reg) const
{
    if (reg == PARPORT_ECR)
        return ecr;
    if (reg == REG_DATA)
        return data_to_pins() ? state.data_latch : 0xFF;
    return static_cast<uint8_t>((wiring.status_pins(wires.levels()) ^ PARPORT_STATUS_INVERT) | STATUS_READ_ONES);
}


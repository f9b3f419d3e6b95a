// Decodes the wires from the recorded port accesses with the simulated
// port's own wiring, not the programmer's: SCK, MOSI and MISO are control
// pins, seen through the port's inversion of bits 0, 1 and 3.
#include "support/sim_bench.hpp"

#include "link/port_lines.hpp"
#include "link/spi.hpp"
#include "pc/pc_machine.hpp"
#include "pc/sim/parport.hpp"
#include "pc/sim/wires.hpp"

sim_bench::sim_bench(const sim_config& config)
{
    state = blank_chip_state(*config.chip_part);
    pc = std::make_unique<sim_pc>(config, state, log);
    pc_install(pc.get());
    pc->record_accesses(true);
}

// A bench made to replace this one has already installed its own PC.
sim_bench::~sim_bench()
{
    if (pc_installed() == pc.get())
        pc_install(nullptr);
}

std::vector<uint8_t> sim_bench::writes_to(uint16_t address) const
{
    std::vector<uint8_t> values;
    for (const port_access& a : pc->accesses())
        if (a.write && a.address == address)
            values.push_back(a.value);
    return values;
}

std::vector<wire_byte> sim_bench::wire_bytes() const
{
    std::vector<wire_byte> bytes;
    bool sck = false;
    bool miso = true;
    unsigned bits = 0;
    wire_byte current{0, 0, 0};
    for (const port_access& a : pc->accesses()) {
        if (a.address != bench_link().port.ctrl_addr)
            continue;
        const unsigned pins = a.value ^ PARPORT_CTRL_INVERT;
        if (!a.write) {
            miso = (pins & LINE_MISO) != 0;
            continue;
        }
        const bool rising = !sck && (pins & LINE_SCK);
        sck = (pins & LINE_SCK) != 0;
        if (!rising)
            continue;
        current.mosi = static_cast<uint8_t>(current.mosi << 1 | ((pins & LINE_MOSI) ? 1 : 0));
        current.miso = static_cast<uint8_t>(current.miso << 1 | (miso ? 1 : 0));
        if (++bits % 8 == 0) {
            current.time_ns = a.time_ns;
            bytes.push_back(current);
            current = {0, 0, 0};
        }
    }
    return bytes;
}

std::vector<std::array<uint8_t, 4>> sim_bench::instructions_sent() const
{
    const std::vector<wire_byte> bytes = wire_bytes();
    std::vector<std::array<uint8_t, 4>> instructions;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        instructions.push_back({bytes[i].mosi, bytes[i + 1].mosi, bytes[i + 2].mosi, bytes[i + 3].mosi});
    return instructions;
}

uint64_t ns_to_ticks(uint64_t ns)
{
    return ns / 1000000000 * 1193180 + ns % 1000000000 * 1193180 / 1000000000;
}

uint64_t sim_bench::ticks_now() const { return ns_to_ticks(pc->now_ns()); }

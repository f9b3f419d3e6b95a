// The simulated PC's bus: the virtual clock, the address decoding of the
// 8254 and the parallel port, interrupt delivery between accesses, and the
// record of accesses that tests read.
#include "pc/sim/sim_pc.hpp"

#include <optional>

#include "pc/pc_timer.hpp"
#include "pc/pit8254.hpp"
#include "pc/sim/parport.hpp"
#include "pc/vector_table.hpp"

namespace {

constexpr uint8_t UNMAPPED_READ = 0xFF;  // no device answers: the bus floats high

bool is_pit_port(uint16_t address) { return address >= PIT_PORT_CH0 && address <= PIT_PORT_CMD; }

// Where the adapter is plugged: its own address, else the first port the
// BIOS found; 0 when there is none.
uint16_t adapter_address(const sim_config& config)
{
    if (!config.adapter)
        return 0;
    if (config.adapter_base != 0)
        return config.adapter_base;
    for (uint16_t entry : config.bios)
        if (entry != 0)
            return entry;
    return 0;
}

constexpr uint64_t NS_PER_S = 1000000000;

// Virtual time in nanoseconds and in timer ticks, advanced together by fixed
// steps so that no access pays for a division. `tick_rest` is what the tick
// count leaves over: ns × PIT_INPUT_HZ = ticks × 10^9 + tick_rest.
struct sim_clock {
    uint64_t ns = 0;
    uint64_t ticks = 0;
    uint64_t tick_rest = 0;
    uint64_t step_ns = 0;
    uint64_t step_ticks = 0;
    uint64_t step_rest = 0;
};

sim_clock clock_with_step(uint64_t step_ns)
{
    sim_clock clock;
    clock.step_ns = step_ns;
    clock.step_ticks = ticks_from_ns(step_ns);
    clock.step_rest = step_ns % NS_PER_S * PIT_INPUT_HZ % NS_PER_S;
    return clock;
}

void clock_step(sim_clock& clock)
{
    clock.ns += clock.step_ns;
    clock.ticks += clock.step_ticks;
    clock.tick_rest += clock.step_rest;
    if (clock.tick_rest >= NS_PER_S) {
        clock.tick_rest -= NS_PER_S;
        ++clock.ticks;
    }
}

}  // namespace

struct sim_pc::impl {
    impl(const sim_config& config, chip_state& state, event_log& log);

    // Every access happens at the current time, after the interrupts that
    // became due, and then costs its bus time.
    void begin_access() { pc_timer_deliver(pit, vectors, clock.ticks); }
    void end_access(uint16_t address, uint8_t value, bool write)
    {
        if (recording)
            record(address, value, write);
        clock_step(clock);
    }
    void record(uint16_t address, uint8_t value, bool write);

    sim_config config;
    sim_clock clock;
    pit8254 pit;
    vector_table vectors;
    std::optional<at90s1200> chip;
    std::optional<parport> port;
    bool recording = false;
    std::vector<port_access> recorded;
};

sim_pc::impl::impl(const sim_config& config, chip_state& state, event_log& log)
    : config(config), clock(clock_with_step(config.io_time_ns))
{
    pit_reset(pit);
    vector_table_reset(vectors);
    uint16_t base = adapter_address(config);
    if (base == 0)
        return;
    if (config.chip)
        chip.emplace(state, log, config.chip_clock_hz);
    port.emplace(base, state, chip ? &*chip : nullptr);
}

void sim_pc::impl::record(uint16_t address, uint8_t value, bool write)
{
    recorded.push_back({clock.ns, address, value, write});
}

sim_pc::sim_pc(const sim_config& config, chip_state& state, event_log& log)
    : self(std::make_unique<impl>(config, state, log))
{
}

sim_pc::~sim_pc() = default;

void sim_pc::port_out(uint16_t address, uint8_t value)
{
    self->begin_access();
    if (is_pit_port(address))
        pit_write(self->pit, address, value, self->clock.ticks);
    else if (self->port && self->port->decodes(address))
        self->port->write(self->clock.ns, address, value);
    self->end_access(address, value, true);
}

uint8_t sim_pc::port_in(uint16_t address)
{
    self->begin_access();
    uint8_t value = UNMAPPED_READ;
    if (is_pit_port(address))
        value = pit_read(self->pit, address, self->clock.ticks);
    else if (self->port && self->port->decodes(address))
        value = self->port->read(self->clock.ns, address);
    self->end_access(address, value, false);
    return value;
}

int_handler sim_pc::vector_get(uint8_t number) { return vector_table_get(self->vectors, number); }

void sim_pc::vector_set(uint8_t number, int_handler handler)
{
    vector_table_set(self->vectors, number, handler);
}

uint16_t sim_pc::lpt_base(unsigned n)
{
    return n >= 1 && n <= 4 ? self->config.bios[n - 1] : 0;
}

uint64_t sim_pc::now_ns() const { return self->clock.ns; }

void sim_pc::record_accesses(bool on) { self->recording = on; }

const std::vector<port_access>& sim_pc::accesses() const { return self->recorded; }

const at90s1200* sim_pc::chip() const { return self->chip ? &*self->chip : nullptr; }

bool sim_pc::timer_restored() const
{
    return pit_mode(self->pit) == 3 && vector_table_is_default(self->vectors, INT_TIMER_TICK);
}

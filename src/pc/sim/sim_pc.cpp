// The simulated PC's bus: the virtual clock, the address decoding of the
// 8254 and the parallel port, interrupt delivery between accesses, pacing to
// the wall clock, and the record of accesses that tests read.
//
// A write of flash makes some five million accesses, nearly all of them the
// time base reading the timer, so an access does as little as it can: it
// compares the clock with the next moment at which anything falls due (a
// timer period end, a pacing point) and only then does more.
#include "pc/sim/sim_pc.hpp"

#include <algorithm>
#include <optional>

#include "pc/pc_timer.hpp"
#include "pc/pit8254.hpp"
#include "pc/sim/wall_pacer.hpp"
#include "pc/vector_table.hpp"

namespace {

constexpr uint8_t UNMAPPED_READ = 0xFF;  // no device answers: the bus floats high
constexpr uint64_t NEVER = UINT64_MAX;
constexpr uint64_t NS_PER_S = 1000000000;
constexpr uint64_t PACE_STEP_NS = 1000000;  // how often --realtime looks at the wall clock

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

// Virtual time in nanoseconds and in timer ticks, advanced together by fixed
// steps so that no access pays for a division. `tick_rest` is what the tick
// count leaves over: ns × PIT_INPUT_HZ = ticks × 10^9 + tick_rest.
struct sim_clock {
    uint64_t ns = 0;
    uint64_t ticks = 0;
    uint64_t step_ns = 0;
    uint64_t step_ticks = 0;
    uint32_t tick_rest = 0;
    uint32_t step_rest = 0;
};

sim_clock clock_with_step(uint64_t step_ns)
{
    sim_clock clock;
    clock.step_ns = step_ns;
    clock.step_ticks = ticks_from_ns(step_ns);
    clock.step_rest = static_cast<uint32_t>(step_ns % NS_PER_S * PIT_INPUT_HZ % NS_PER_S);
    return clock;
}

void clock_step(sim_clock& clock)
{
    clock.ns += clock.step_ns;
    clock.tick_rest += clock.step_rest;
    const bool carry = clock.tick_rest >= NS_PER_S;
    clock.ticks += clock.step_ticks + (carry ? 1 : 0);
    clock.tick_rest -= carry ? static_cast<uint32_t>(NS_PER_S) : 0;
}

// The first time in ns whose tick count reaches `tick`.
uint64_t ns_at_tick(uint64_t tick)
{
    const uint64_t seconds = tick / PIT_INPUT_HZ;
    if (seconds >= NEVER / NS_PER_S - 1)
        return NEVER;
    const uint64_t rest = tick % PIT_INPUT_HZ;
    return seconds * NS_PER_S + (rest * NS_PER_S + PIT_INPUT_HZ - 1) / PIT_INPUT_HZ;
}

}  // namespace

struct sim_pc::impl {
    impl(const sim_config& config, chip_state& state, event_log& log, vcd_trace* trace);

    // Every access happens at the current time, after what fell due, and
    // then costs its bus time.
    void begin_access()
    {
        if (clock.ns >= event_ns)
            events();
    }
    void end_access(uint16_t address, uint8_t value, bool write)
    {
        if (recording)
            record(address, value, write);
        clock_step(clock);
    }
    [[gnu::cold]] void events();
    void plan_events();
    void timer_write(uint16_t address, uint8_t value);
    bool latch_fast(uint16_t address, uint8_t value);
    [[gnu::cold]] void record(uint16_t address, uint8_t value, bool write);

    sim_config config;
    sim_clock clock;
    uint64_t event_ns = 0;    // before this nothing falls due
    uint64_t pace_ns = NEVER;
    pit8254 pit;
    vector_table vectors;
    std::optional<at90s1200> chip;
    std::optional<parport> port;
    std::optional<wall_pacer> pacer;
    bool recording = false;
    std::vector<port_access> recorded;
};

sim_pc::impl::impl(const sim_config& config, chip_state& state, event_log& log, vcd_trace* trace)
    : config(config), clock(clock_with_step(config.io_time_ns))
{
    pit_reset(pit);
    vector_table_reset(vectors);
    if (config.realtime) {
        pacer.emplace();
        pace_ns = PACE_STEP_NS;
    }
    plan_events();
    uint16_t base = adapter_address(config);
    if (base == 0)
        return;
    if (config.chip) {
        chip.emplace(state, log, config.chip_clock_hz);
        if (config.slow_chip)
            chip->set_write_time_ns(SLOW_CHIP_WRITE_NS);
    }
    const adapter_faults faults = {config.short_sck_after, config.pull_chip_after};
    port.emplace(base, state, chip ? &*chip : nullptr, log, faults, trace);
}

// A handler that makes accesses of its own comes back through here; it finds
// nothing more due and plans afresh, which the outer call then repeats.
void sim_pc::impl::events()
{
    pc_timer_deliver(pit, vectors, clock.ticks);
    if (clock.ns >= pace_ns) {
        pacer->wait_for(clock.ns);
        pace_ns = clock.ns + PACE_STEP_NS;
    }
    plan_events();
}

// The timer falls due when pc_timer_deliver would find a period end.
void sim_pc::impl::plan_events()
{
    const uint64_t timer_ns = pit.ends_pending != 0 ? clock.ns : ns_at_tick(pit.next_end);
    event_ns = std::min(timer_ns, pace_ns);
}

// Only a write that moves the next period end needs a new plan; the counter
// latch that the time base sends all the time does not.
void sim_pc::impl::timer_write(uint16_t address, uint8_t value)
{
    if (latch_fast(address, value))
        return;
    const uint64_t next_end = pit.next_end;
    pit_write(pit, address, value, clock.ticks);
    if (pit.next_end != next_end || pit.ends_pending != 0)
        plan_events();
}

// The counter latch command while channel 0 counts in mode 2, the time base's
// every reading of the clock: since each period end is delivered before the
// access that reaches it, the next one lies at most one period ahead, and the
// count is the ticks left until it. This is the 8254's own answer without its
// division; any other case goes the long way.
bool sim_pc::impl::latch_fast(uint16_t address, uint8_t value)
{
    constexpr uint8_t LATCH_CHANNEL_0 = 0x00;
    if (address != PIT_PORT_CMD || value != LATCH_CHANNEL_0 || pit.latched || !pit.running ||
        pit.mode != 2 || clock.ticks >= pit.next_end || pit.next_end - clock.ticks > pit.count)
        return false;
    pit.latched = true;
    pit.latch_value = static_cast<uint16_t>(pit.next_end - clock.ticks);
    return true;
}

void sim_pc::impl::record(uint16_t address, uint8_t value, bool write)
{
    recorded.push_back({clock.ns, address, value, write});
}

sim_pc::sim_pc(const sim_config& config, chip_state& state, event_log& log, vcd_trace* trace)
    : self(std::make_unique<impl>(config, state, log, trace))
{
}

sim_pc::~sim_pc() = default;

void sim_pc::port_out(uint16_t address, uint8_t value)
{
    impl& s = *self;
    s.begin_access();
    if (is_pit_port(address))
        s.timer_write(address, value);
    else if (s.port && s.port->decodes(address))
        s.port->write(s.clock.ns, address, value);
    s.end_access(address, value, true);
}

uint8_t sim_pc::port_in(uint16_t address)
{
    impl& s = *self;
    s.begin_access();
    uint8_t value = UNMAPPED_READ;
    if (is_pit_port(address))
        value = pit_read(s.pit, address, s.clock.ticks);
    else if (s.port && s.port->decodes(address))
        value = s.port->read(s.clock.ns, address);
    s.end_access(address, value, false);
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

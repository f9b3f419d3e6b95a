// The simulated PC's bus: the virtual clock, the address decoding of the
// 8254 and the parallel port, interrupt delivery between accesses, pacing to
// the wall clock, and the record of accesses that tests read.
//
// While nothing falls due (a timer period end, the millisecond's look for a
// signal and at the wall clock) and nothing is recorded, an access takes a
// short way: the time base's reading of the clock (latch the count, read its
// low byte, read its high byte) the 8254's own, a register of the parallel
// port straight to the port, and a run of reads of one such register in one
// step: its pins show what the lines carry, which only a write changes.
// Every other access, and these in any other case, goes the general way.
// Within a wait (the program's wait_left says how far it still goes) the
// clock moves over the readings that cannot end it, in whole readings of
// three accesses, up to what falls due next, as the next reading begins:
// every access, timestamp, period end and retry stays where it was.
#include "pc/sim/sim_pc.hpp"

#include <algorithm>
#include <optional>

#include "pc/interrupt.hpp"
#include "pc/pc_timer.hpp"
#include "pc/pit8254.hpp"
#include "pc/sim/wall_pacer.hpp"
#include "pc/vector_table.hpp"

namespace {

constexpr uint8_t UNMAPPED_READ = 0xFF;  // no device answers: the bus floats high
constexpr uint64_t NEVER = UINT64_MAX;
constexpr uint64_t NS_PER_S = 1000000000;
// How often the bus looks for a signal and, with --realtime, at the wall clock.
constexpr uint64_t LOOK_STEP_NS = 1000000;
constexpr uint8_t LATCH_CHANNEL_0 = 0x00;
constexpr uint64_t NS_FIT = UINT64_MAX / PIT_INPUT_HZ;

// The port the adapter is plugged into, or would be: its own address, else
// the first port the BIOS found; 0 when there is none.
uint16_t adapter_address(const sim_config& config)
{
    if (config.adapter_base != 0)
        return config.adapter_base;
    for (uint16_t entry : config.bios)
        if (entry != 0)
            return entry;
    return 0;
}

// The first time in ns whose tick count (ticks_from_ns) reaches `tick`.
uint64_t ns_at_tick(uint64_t tick)
{
    const uint64_t seconds = tick / PIT_INPUT_HZ;
    if (seconds >= NEVER / NS_PER_S - 1)
        return NEVER;
    const uint64_t rest = tick % PIT_INPUT_HZ;
    return seconds * NS_PER_S + (rest * NS_PER_S + PIT_INPUT_HZ - 1) / PIT_INPUT_HZ;
}

}  // namespace

adapter_setup adapter_setup_for(const sim_config& config, uint16_t base)
{
    return {base, config.adapter ? config.chip_cable : nullptr, config.chip, config.ecp, {config.chip_clock_hz, config.chip_supply_mv, config.chip_grade},
            {config.short_sck_after, config.pull_chip_after, config.stray_sck, config.lose_sck_after,
             config.miso_low, config.flip_miso_after},
            config.sequence, config.fast_forward};
}

struct sim_pc::impl {
    impl(const sim_config& config, chip_state& state, event_log& log, vcd_trace* trace,
         pit8254& board_pit, vector_table& board_vectors);

    // Nothing falls due at this access and nothing is recorded.
    bool quiet() const { return now_ns < event_ns; }
    // One multiplication and one division by a constant while the product
    // fits in 64 bits (the first four hours); the general formula after.
    uint64_t ticks() const
    {
        return now_ns < NS_FIT ? now_ns * PIT_INPUT_HZ / NS_PER_S : ticks_from_ns(now_ns);
    }

    // The general way: out of line, so that the short way saves no registers.
    [[gnu::noinline]] void write(uint16_t address, uint8_t value);
    [[gnu::noinline]] uint8_t read(uint16_t address);

    // Every access happens at the current time, after what fell due, and
    // then costs its bus time.
    void begin_access()
    {
        if (now_ns >= event_ns)
            events();
    }
    void end_access(uint16_t address, uint8_t value, bool write)
    {
        if (recording)
            recorded.push_back({now_ns, address, value, write});
        pass_access();
    }
    void pass_access()
    {
        now_ns += config.io_time_ns;
    }
    // The latch command of a reading of the clock took effect now, at `tick`.
    void note_latch(uint64_t tick)
    {
        reading_tick = tick;
        reading_end_ns = now_ns + 3 * config.io_time_ns;
    }
    void events();
    void plan_events();
    void timer_write(uint16_t address, uint8_t value);
    void skip_readings();
    // A reading of the clock begins: out of line, so that a write to the
    // port saves no registers for it.
    [[gnu::noinline]] void latch();

    sim_config config;
    uint64_t now_ns = 0;
    uint64_t event_ns = 0;  // before this nothing falls due; 0 while recording
    uint64_t look_ns = LOOK_STEP_NS;
    uint64_t reading_tick = 0;        // the latch of the last reading of the clock
    uint64_t reading_end_ns = NEVER;  // when that reading's third access ends
    pit8254& pit;            // the board's
    vector_table& vectors;   // the board's
    std::optional<sim_adapter> port;
    std::optional<wall_pacer> pacer;
    bool recording = false;
    std::vector<port_access> recorded;
};

sim_pc::impl::impl(const sim_config& setup, chip_state& state, event_log& log, vcd_trace* trace,
                   pit8254& board_pit, vector_table& board_vectors)
    : config(setup), pit(board_pit), vectors(board_vectors)
{
    if (config.realtime)
        pacer.emplace();
    plan_events();
    uint16_t base = adapter_address(config);
    if (base == 0)
        return;
    port.emplace(adapter_setup_for(config, base), state, log, trace);
}

void sim_pc::impl::write(uint16_t address, uint8_t value)
{
    begin_access();
    if (pit_decodes(address))
        timer_write(address, value);
    else if (port && port->decodes(address))
        port->write(now_ns, address, value);
    end_access(address, value, true);
}

uint8_t sim_pc::impl::read(uint16_t address)
{
    begin_access();
    uint8_t value = UNMAPPED_READ;
    if (pit_decodes(address))
        value = pit_read(pit, address, ticks());
    else if (port && port->decodes(address))
        value = port->read(address);
    end_access(address, value, false);
    return value;
}

// A handler that makes accesses of its own comes back through here; it finds
// nothing more due and plans afresh, which the outer call then repeats.
void sim_pc::impl::events()
{
    interrupt_poll();
    pc_timer_deliver(pit, vectors, ticks());
    if (now_ns >= look_ns) {
        if (pacer)
            pacer->wait_for(now_ns);
        look_ns = now_ns + LOOK_STEP_NS;
    }
    plan_events();
}

// The timer falls due when pc_timer_deliver would find a period end. While
// accesses are recorded every one goes the general way, which records them.
void sim_pc::impl::plan_events()
{
    const uint64_t timer_ns = pit_ends_pending(pit) ? now_ns : ns_at_tick(pit_next_end(pit));
    event_ns = recording ? 0 : std::min(timer_ns, look_ns);
}

// Only a write that moves the next period end needs a new plan.
void sim_pc::impl::timer_write(uint16_t address, uint8_t value)
{
    const uint64_t next_end = pit_next_end(pit);
    const bool latched = pit_is_latched(pit);
    const uint64_t tick = ticks();
    pit_write(pit, address, value, tick);
    if (!latched && pit_is_latched(pit))
        note_latch(tick);
    if (pit_next_end(pit) != next_end || pit_ends_pending(pit))
        plan_events();
}

// The wait's readings skipped first, then the latch the short way where it can.
void sim_pc::impl::latch()
{
    skip_readings();
    const uint64_t tick = ticks();
    if (quiet() && pit_quick_latch(pit, tick)) {
        note_latch(tick);
        pass_access();
        return;
    }
    write(PIT_PORT_CMD, LATCH_CHANNEL_0);
}

// Right after a whole reading the wait reads again and again: each reading
// latched before the tick it aims for cannot end it, and one that begins
// with at least two bus times to spare before the next event finds nothing
// due in any of its accesses and leaves the 8254 as it found it. While
// accesses are recorded nothing is skipped: event_ns is 0.
void sim_pc::impl::skip_readings()
{
    const uint64_t reading_ns = 3 * config.io_time_ns;
    if (!config.fast_forward || config.wait_left == nullptr || now_ns != reading_end_ns ||
        !pit_between_readings(pit))
        return;
    const uint32_t ticks_left = config.wait_left();
    if (ticks_left == 0)
        return;
    const uint64_t aim_ns = ns_at_tick(reading_tick + ticks_left);
    const uint64_t quiet_ns = event_ns > 2 * config.io_time_ns ? event_ns - 2 * config.io_time_ns : 0;
    const uint64_t before_ns = std::min(aim_ns, quiet_ns);
    if (before_ns <= now_ns)
        return;
    const uint64_t readings = (before_ns - now_ns + reading_ns - 1) / reading_ns;
    now_ns += readings * reading_ns;
}

sim_pc::sim_pc(const sim_config& config, chip_state& state, event_log& log, vcd_trace* trace)
    : pc_board({config.bios[0], config.bios[1], config.bios[2], config.bios[3]}),
      self(std::make_unique<impl>(config, state, log, trace, pit, vectors))
{
    if (config.ecp)
        list_extended(adapter_address(config));
}

sim_pc::~sim_pc() = default;

void sim_pc::port_out(uint16_t address, uint8_t value)
{
    impl& s = *self;
    if (address == PIT_PORT_CMD && value == LATCH_CHANNEL_0) {
        s.latch();
        return;
    }
    if (s.quiet() && s.port && s.port->decodes(address)) {
        s.port->write(s.now_ns, address, value);
        s.pass_access();
        return;
    }
    s.write(address, value);
}

uint8_t sim_pc::port_in(uint16_t address)
{
    impl& s = *self;
    if (s.quiet()) {
        if (address == PIT_PORT_CH0 && pit_latched_pair(s.pit)) {
            s.pass_access();
            return pit_read_latched(s.pit);
        }
        if (s.port && s.port->decodes(address)) {
            const uint8_t value = s.port->read(address);
            s.pass_access();
            return value;
        }
    }
    return s.read(address);
}

// Where the run's last read begins before anything falls due, none of them
// meets an event; else they go read by read. A run of one is a read.
uint8_t sim_pc::port_in_repeat(uint16_t address, unsigned count)
{
    if (count == 1)
        return port_in(address);
    impl& s = *self;
    const uint64_t last_ns = s.now_ns + uint64_t{count - 1} * s.config.io_time_ns;
    if (count == 0 || !s.config.fast_forward || last_ns >= s.event_ns || !s.port ||
        !s.port->decodes(address))
        return read_each(address, count);
    s.now_ns = last_ns + s.config.io_time_ns;
    return s.port->read(address);
}

uint8_t sim_pc::read_each(uint16_t address, unsigned count)
{
    uint8_t value = UNMAPPED_READ;
    for (unsigned n = 0; n < count; ++n)
        value = port_in(address);
    return value;
}

uint64_t sim_pc::now_ns() const { return self->now_ns; }

// Nothing but an access moves the clock, each by the same bus time.
uint64_t sim_pc::access_count() const { return self->now_ns / self->config.io_time_ns; }

void sim_pc::record_accesses(bool on)
{
    self->recording = on;
    self->plan_events();
}

const std::vector<port_access>& sim_pc::accesses() const { return self->recorded; }

const sim_chip* sim_pc::chip() const { return self->port ? self->port->chip() : nullptr; }

void sim_pc::end_of_run()
{
    if (self->port)
        self->port->end_of_run(self->now_ns);
}


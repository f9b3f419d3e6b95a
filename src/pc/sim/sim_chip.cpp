// The chip model's pins: RESET, SCK and MOSI as they change, framed
// into instructions, with every timing rule of the serial interface judged
// on them, and MISO as the chip drives it.
//
// The chip takes SCK at the edges of its own clock (chip_timing.hpp), so a
// phase too short for it may pass unseen. An unseen high phase loses its
// bit; an unseen low phase joins the high phases around it into one, whose
// first rise is taken and second lost. Whether a high phase was seen is known
// only when it ends, so a rise is held until then and its bit taken with
// the rise's time. The chip echoes whole bytes as it counts them: each byte
// it has taken in is shifted out, a bit after each fall of SCK, while it
// takes the next. After a lost bit it shifts out nothing new at the next
// fall, and its bytes, its echo and the instructions it decodes are a bit
// behind the programmer's from then on, until a RESET pulse starts the
// count afresh.
//
// RESET's edges are chip_reset.cpp's. The MOSI timing and the wait after a
// write are judged when the instruction is complete, so that the bits of an
// instruction that is cut short (as the end of a run raises SCK with MOSI
// before its RESET pulse) do not count.
#include "pc/sim/sim_chip.hpp"

#include <algorithm>

#include "pc/sim/sim_chip_impl.hpp"

sim_chip::impl::impl(chip_state& s, event_log& l, const chip_conditions& conditions)
    : state(s),
      log(l),
      latched_fuses(s.fuses),
      clock_hz(system_clock(*s.part, s.fuses, conditions.clock_hz)),
      rules(chip_rules_for(*s.part, clock_hz, conditions.supply_mv))
{
    page_buffer.fill(0xFF);
    if (s.part->fuses != nullptr)
        log.note(0, clock_text(*s.part, s.fuses, conditions.clock_hz));
    const std::string outside = outside_operating_range(*s.part, conditions.grade, clock_hz, conditions.supply_mv);
    in_range = outside.empty();
    if (!in_range)
        log.note(0, "outside the operating range: " + outside + "; its writes and Chip Erase fail");
    const std::string cycles = untabulated_supply(*s.part, conditions.supply_mv);
    if (!cycles.empty())
        log.note(0, cycles);
}

void sim_chip::impl::start(uint64_t t, bool new_reset, bool new_sck, bool new_mosi)
{
    started = true;
    reset = new_reset;
    sck = new_sck;
    mosi = new_mosi;
    sck_low_long = !sck;
    mosi_change_ns = t;
    if (!reset) {
        mode = chip_mode::waiting;
        reset_low_long = true;
        low_since_ns = t;
    }
}

void sim_chip::impl::pins(uint64_t t, bool new_reset, bool new_sck, bool new_mosi)
{
    if (!started) {
        start(t, new_reset, new_sck, new_mosi);
        return;
    }
    if (!cycle.ended && !busy_at(t))
        end_cycle();
    if (new_mosi != mosi) {
        mosi = new_mosi;
        mosi_changes(t);
    }
    if (new_sck != sck) {
        sck_low_long = false;
        sck_fall_ns = t;
    }
    if (new_reset != reset) {
        reset_changes(t, new_reset, new_sck);
        return;
    }
    if (new_sck == sck)
        return;
    sck = new_sck;
    if (mode == chip_mode::running)
        return;
    if (sck)
        sck_rises(t);
    else
        sck_falls(t);
}

// The edge of SCK that comes with it is not counted.
void sim_chip::impl::reset_changes(uint64_t t, bool new_reset, bool new_sck)
{
    settle_by(t);
    reset = new_reset;
    sck = new_sck;
    if (reset)
        reset_rises(t);
    else
        reset_falls(t);
}

// The low phase before the rise is judged now; the rise's bit is held
// until its high phase ends. Where the chip missed the low phase it still
// sees SCK high from the rise before: this rise is lost.
void sim_chip::impl::sck_rises(uint64_t t)
{
    if (entry_pending)
        judge_entry(t);
    const sck_phase low = judge_phase(t, low_since_ns, rules.sck_low, rules.sck_low_clocks);
    note_phase(t, low, low == sck_phase::missed && seen_high);
    if (low != sck_phase::missed)
        seen_high = false;
    sck_rise_ns = t;
    rise_on_pin = true;
    hold_open = false;
    if (seen_high)
        return;
    rise_held = true;
    held_bit = mosi;
    held_setup_ns = t - mosi_change_ns;
    held_hold_ns = NOT_SEEN;
}

void sim_chip::impl::sck_falls(uint64_t t)
{
    if (rise_on_pin) {
        const sck_phase high = judge_phase(t, sck_rise_ns, rules.sck_high, rules.sck_high_clocks);
        note_phase(t, high, high == sck_phase::missed && rise_held);
        if (high == sck_phase::missed)
            rise_held = false;
        take_held_rise();
    }
    rise_on_pin = false;
    low_since_ns = t;
    miso_bit = ((echo >> (7 - bit_count % 8)) & 1) != 0;
    driving = echo_armed || in_step;
}

// A part that echoes shows it is in step while it takes Programming Enable:
// its framing has the instruction's first two bytes, so byte 1 goes out
// during byte 2.
void sim_chip::impl::judge_step()
{
    if (state.part->echoes_enable && mode == chip_mode::waiting)
        in_step = decode(frame, *state.part) == chip_op::enable &&
                  serial_programming_off(*state.part, latched_fuses).empty();
}

void sim_chip::impl::take_held_rise()
{
    if (!rise_held)
        return;
    rise_held = false;
    seen_high = true;
    take_bit(sck_rise_ns, held_bit, held_setup_ns, held_hold_ns, held_hold_at_ns);
}

// SCK still high at `t`, and its rise held: the chip has seen the rise once
// its high phase holds enough clock edges.
void sim_chip::impl::settle_by(uint64_t t)
{
    if (rise_held && clock_edges(clock_hz, sck_rise_ns, t, rules.sck_high_clocks) >= rules.sck_high_clocks)
        take_held_rise();
    rise_held = false;
}

// The bit the chip takes at a rise at `t`, with MOSI's setup before it and
// its hold after it (NOT_SEEN while MOSI has not changed since).
void sim_chip::impl::take_bit(uint64_t t, bool bit, uint64_t setup_ns, uint64_t hold_ns, uint64_t hold_at_ns)
{
    if (bit_count == 0)
        start_frame(t);
    frame_setup_ns = std::min(frame_setup_ns, setup_ns);
    const unsigned in = bit ? 1 : 0;
    uint8_t& byte = frame[bit_count / 8];
    byte = static_cast<uint8_t>(static_cast<unsigned>(byte << 1) | in);
    ++bit_count;
    if (bit_count % 8 == 0)
        echo = byte;
    if (bit_count == 16)
        judge_step();
    if (bit_count == 24) {
        choose_output(t);
    } else if (bit_count == 32) {
        bit_count = 0;
        complete(t);
    }
    hold_open = hold_ns == NOT_SEEN;
    if (!hold_open)
        judge_hold(hold_at_ns, hold_ns);
}

// The hold of a bit ends with the first change of MOSI after its rise.
void sim_chip::impl::mosi_changes(uint64_t t)
{
    mosi_change_ns = t;
    if (mode == chip_mode::running)
        return;
    if (rise_held && held_hold_ns == NOT_SEEN) {
        held_hold_ns = t - sck_rise_ns;
        held_hold_at_ns = t;
        return;
    }
    if (!hold_open)
        return;
    hold_open = false;
    judge_hold(t, t - sck_rise_ns);
}

// Within an instruction the hold counts towards its timing; after its last
// bit it is judged on its own: the instruction is done.
void sim_chip::impl::judge_hold(uint64_t t, uint64_t hold)
{
    if (bit_count != 0) {
        frame_hold_ns = std::min(frame_hold_ns, hold);
    } else if (!shifted && !rule_kept(rules.mosi_hold, hold)) {
        note_short_hold(t, hold);
    }
}

void sim_chip::impl::note_short_hold(uint64_t t, uint64_t hold)
{
    log.note(t, "timing violation: " + rule_text(rules.mosi_hold, hold) + " after the last bit of the instruction");
}

void sim_chip::impl::start_frame(uint64_t t)
{
    frame_start_ns = t;
    frame_setup_ns = NOT_SEEN;
    frame_hold_ns = NOT_SEEN;
    const bool after_write = cycle.op != chip_op::unknown && !cycle.stopped;
    wait_ns = mode == chip_mode::programming && after_write ? t - cycle.start_ns : NOT_SEEN;
}

sck_phase sim_chip::impl::judge_phase(uint64_t t, uint64_t from, timing_rule& rule, unsigned clocks)
{
    const uint64_t width = t - from;
    return rule_kept(rule, width) ? sck_phase::kept : judge_short_phase(t, from, rule, clocks);
}

sck_phase sim_chip::impl::judge_short_phase(uint64_t t, uint64_t from, timing_rule& rule, unsigned clocks)
{
    const uint64_t width = t - from;
    broken = rule_text(rule, width);
    return clock_edges(clock_hz, from, t, clocks) >= clocks ? sck_phase::broken : sck_phase::missed;
}

// The first broken rule since RESET fell is told, and the first bit lost.
void sim_chip::impl::note_phase(uint64_t t, sck_phase phase, bool bit_lost)
{
    if (phase == sck_phase::kept)
        return;
    if (bit_lost && !shifted) {
        log.note(t, "timing violation: " + broken +
                        "; the chip's clock missed it: a bit lost, out of step until a RESET pulse");
        shifted = true;
        violation_told = true;
    } else if (!violation_told) {
        log.note(t, "timing violation: " + broken);
        violation_told = true;
    }
}

// Byte 2 of a read is in: what byte 3 shifts out instead of its echo. Where the chip does not answer, the echo of byte 2 stays; a chip
// still busy with a write answers 0xFF, but to a poll of the byte it writes.
void sim_chip::impl::choose_output(uint64_t t)
{
    const chip_op op = decode(frame, *state.part);
    poll_frame = false;
    poll_note.clear();
    if (!is_read(op))
        return;
    read_data = echo;
    if (mode != chip_mode::programming || erasing)
        return;
    poll_frame = polls(op, frame_start_ns);
    if (paged())
        read_data = paged_read_value(op, t);
    else if (poll_frame)
        read_data = poll_value(t);
    else if (busy_at(frame_start_ns))
        read_data = 0xFF;
    else if (!read_locked() || !reads_memory(op))
        read_data = read_value(op);
    echo = read_data;
}

sim_chip::sim_chip(chip_state& state, event_log& log, const chip_conditions& conditions)
    : self(std::make_unique<impl>(state, log, conditions))
{
}

sim_chip::~sim_chip() = default;

void sim_chip::pins(uint64_t time_ns, bool reset, bool sck, bool mosi) { self->pins(time_ns, reset, sck, mosi); }

miso_drive sim_chip::miso(uint64_t) const
{
    if (!self->driving)
        return miso_drive::none;
    return self->miso_bit ? miso_drive::high : miso_drive::low;
}

const std::vector<chip_instruction>& sim_chip::instructions() const { return self->taken; }

void sim_chip::power_off(uint64_t time_ns) { self->power_off(time_ns); }

void sim_chip::end_of_run(uint64_t time_ns) { self->end_of_run(time_ns); }

// The AT90S1200 model's pins: RESET, SCK and MOSI as they change, framed
// into instructions, with every timing rule of the serial interface judged
// on them, and MISO as the chip drives it.
//
// The SCK phases are judged at once: a phase too short for the chip's clock
// loses a bit or counts one twice. How RESET fell is judged at the first
// edge the interface then takes, so a RESET pulse that only resets (as at the
// end of a run, with SCK high) is not held to it. The MOSI timing and the
// wait after a write are judged when the instruction is complete, so that
// the bits of an instruction that is cut short (as the end of a run raises
// SCK with MOSI before its RESET pulse) do not count.
#include "pc/sim/at90s1200.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "pc/sim/at90s1200_impl.hpp"

at90s1200::impl::impl(chip_state& s, event_log& l, const chip_conditions& conditions)
    : state(s), log(l), rules(chip_rules_for(conditions.clock_hz, conditions.supply_mv))
{
}

void at90s1200::impl::start(uint64_t t, bool new_reset, bool new_sck, bool new_mosi)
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

void at90s1200::impl::pins(uint64_t t, bool new_reset, bool new_sck, bool new_mosi)
{
    if (!started) {
        start(t, new_reset, new_sck, new_mosi);
        return;
    }
    if (new_mosi != mosi) {
        mosi = new_mosi;
        mosi_changes(t);
    }
    if (new_sck != sck) {
        sck_low_long = false;
        sck_fall_ns = t;
    }
    if (new_reset != reset) {
        // The edge of SCK that comes with it is not counted.
        reset = new_reset;
        sck = new_sck;
        if (reset)
            reset_rises(t);
        else
            reset_falls(t);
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

// The interface starts afresh. How long SCK had been low and how long the
// RESET pulse before lasted are kept for the first edge.
void at90s1200::impl::reset_falls(uint64_t t)
{
    mode = chip_mode::waiting;
    bit_count = 0;
    rise_counted = false;
    hold_open = false;
    low_since_ns = t;
    reset_fall_ns = t;
    reset_low_long = false;
    entry_pending = true;
    entry_pulse_ns = reset_high_long ? NOT_SEEN : t - reset_rise_ns;
    entry_sck_low_ns = sck_low_long ? NOT_SEEN : sck ? 0 : t - sck_fall_ns;
}

// SCK must have been low when RESET fell, and the RESET pulse long enough
// for the chip to see: else the interface did not start in step.
void at90s1200::impl::judge_entry(uint64_t t)
{
    entry_pending = false;
    for (auto [rule, measured] : {std::pair{&rules.reset_pulse, entry_pulse_ns},
                                  std::pair{&rules.sck_low_at_reset, entry_sck_low_ns}})
        if (measured != NOT_SEEN && !rule_kept(*rule, measured))
            lose_step(t, rule_text(*rule, measured));
}

void at90s1200::impl::reset_rises(uint64_t t)
{
    // A programmer's end of run raises all its control lines, SCK among them,
    // before it lets RESET go: one bit that began nothing, no fault.
    if (bit_count == 1 && sck)
        log.note(t, "SCK raised and left high before RESET rose: its 1 bit is dropped");
    else if (bit_count != 0)
        log.note(t, "instruction cut short after " + std::to_string(bit_count) +
                        (bit_count == 1 ? " bit" : " bits"));
    if (erasing)
        finish_erase(t);
    if (echo_armed)
        log.note(t, "leave programming mode");
    mode = chip_mode::running;
    echo_armed = false;
    driving = false;
    bit_count = 0;
    reset_rise_ns = t;
    reset_high_long = false;
}

void at90s1200::impl::sck_rises(uint64_t t)
{
    if (entry_pending)
        judge_entry(t);
    check_phase(t, t - low_since_ns, rules.sck_low);
    sck_rise_ns = t;
    rise_counted = true;
    hold_open = true;
    if (bit_count == 0)
        start_frame(t);
    frame_setup_ns = std::min(frame_setup_ns, t - mosi_change_ns);
    const unsigned bit = mosi ? 1 : 0;
    uint8_t& byte = frame[bit_count / 8];
    byte = static_cast<uint8_t>(static_cast<unsigned>(byte << 1) | bit);
    shift = static_cast<uint8_t>(static_cast<unsigned>(shift << 1) | bit);
    ++bit_count;
    if (bit_count == 24) {
        choose_output();
    } else if (bit_count == 32) {
        bit_count = 0;
        complete(t);
    }
}

void at90s1200::impl::sck_falls(uint64_t t)
{
    if (rise_counted)
        check_phase(t, t - sck_rise_ns, rules.sck_high);
    rise_counted = false;
    low_since_ns = t;
    miso_bit = (shift & 0x80) != 0;
    driving = echo_armed;
}

// The hold of a bit ends with the first change of MOSI after its rise. After
// an instruction's last bit it is judged on its own: the instruction is done.
void at90s1200::impl::mosi_changes(uint64_t t)
{
    mosi_change_ns = t;
    if (mode == chip_mode::running || !hold_open)
        return;
    hold_open = false;
    const uint64_t hold = t - sck_rise_ns;
    if (bit_count != 0) {
        frame_hold_ns = std::min(frame_hold_ns, hold);
    } else if (mode != chip_mode::out_of_step && !rule_kept(rules.mosi_hold, hold)) {
        log.note(t, "timing violation: " + rule_text(rules.mosi_hold, hold) +
                        " after the last bit of the instruction");
    }
}

void at90s1200::impl::start_frame(uint64_t t)
{
    frame_start_ns = t;
    frame_setup_ns = NOT_SEEN;
    frame_hold_ns = NOT_SEEN;
    wait_ns = mode == chip_mode::programming && written ? t - write_end_ns : NOT_SEEN;
}

void at90s1200::impl::check_phase(uint64_t t, uint64_t width, timing_rule& rule)
{
    if (!rule_kept(rule, width))
        lose_step(t, rule_text(rule, width));
}

void at90s1200::impl::lose_step(uint64_t t, const std::string& why)
{
    if (mode == chip_mode::out_of_step)
        return;
    mode = chip_mode::out_of_step;
    log.note(t, "timing violation: " + why + "; out of step until a RESET pulse");
}

// Byte 2 of a read is in: load the shift register with what byte 3 shifts
// out. Where the chip does not answer, the echo of byte 2 stays; a chip
// still busy with a write answers 0xFF.
void at90s1200::impl::choose_output()
{
    const chip_op op = decode(frame);
    if (!is_read(op))
        return;
    read_data = shift;
    if (mode != chip_mode::programming || erasing)
        return;
    if (busy())
        read_data = 0xFF;
    else if (!read_locked())
        read_data = read_value(op);
    shift = read_data;
}

at90s1200::at90s1200(chip_state& state, event_log& log, const chip_conditions& conditions)
    : self(std::make_unique<impl>(state, log, conditions))
{
}

at90s1200::~at90s1200() = default;

void at90s1200::pins(uint64_t time_ns, bool reset, bool sck, bool mosi) { self->pins(time_ns, reset, sck, mosi); }

miso_drive at90s1200::miso(uint64_t) const
{
    if (!self->driving)
        return miso_drive::none;
    return self->miso_bit ? miso_drive::high : miso_drive::low;
}

const std::vector<chip_instruction>& at90s1200::instructions() const { return self->taken; }

void at90s1200::end_of_run(uint64_t time_ns) { self->end_of_run(time_ns); }

// The AT90S1200 model's instructions: whether a complete instruction is
// carried out, what it does to the memories and lock bits, the write and
// erase cycles it starts, and the log line that tells what happened.
#include <algorithm>
#include <string>

#include "pc/sim/at90s1200_impl.hpp"

namespace {

constexpr uint8_t SIGNATURE[4] = {0x1E, 0x90, 0x01, 0xFF};

// The part of `size` bytes an erase `elapsed_ns` into its `least_ns` has
// reached, in address order.
unsigned erased_part(unsigned size, uint64_t elapsed_ns, uint64_t least_ns)
{
    return static_cast<unsigned>(size * elapsed_ns / least_ns);
}

}  // namespace

void at90s1200::impl::complete(uint64_t t)
{
    const chip_op op = decode(frame);
    // A write of flash completes 1,000 instructions: their lines are built
    // only for a log that takes them.
    std::string text;
    if (log.wanted()) {
        text = describe(frame);
        if (is_read(op))
            text += " -> 0x" + hex_text(read_data, 2);
    }
    const bool was_enabled = echo_armed;
    const std::string why = refusal(op);
    bool done = false;
    if (why.empty())
        done = carry_out(op, t, text);
    else
        text += ": not carried out, " + why;
    taken.push_back({t, frame, done});
    log.note(t, text);
    if (echo_armed && !was_enabled)
        log.note(t, "enter programming mode");
}

// Why the chip does not carry out `op`; empty when it does.
std::string at90s1200::impl::refusal(chip_op op)
{
    if (mode == chip_mode::out_of_step)
        return "out of step";
    if (op == chip_op::unknown) {
        mode = chip_mode::out_of_step;
        return "unknown, out of step until a RESET pulse";
    }
    if (mode == chip_mode::waiting && op != chip_op::enable)
        return "not in programming mode";
    if (erasing)
        return "Chip Erase ran, needs a RESET pulse first";
    const std::string timing = frame_timing();
    return timing.empty() ? timing : "timing violation: " + timing;
}

// The instruction's MOSI timing and the wait before it; each rule is
// recorded, the first one broken is told.
std::string at90s1200::impl::frame_timing()
{
    std::string broken;
    const auto judge = [&broken](timing_rule& rule, uint64_t measured, const char* what) {
        if (measured != NOT_SEEN && !rule_kept(rule, measured) && broken.empty())
            broken = what + rule_text(rule, measured);
    };
    judge(rules.mosi_setup, frame_setup_ns, "");
    judge(rules.mosi_hold, frame_hold_ns, "");
    judge(rules.write_wait, wait_ns, "chip busy, ");
    return broken;
}

bool at90s1200::impl::carry_out(chip_op op, uint64_t t, std::string& text)
{
    switch (op) {
    case chip_op::enable:
        return enable(text);
    case chip_op::erase:
        erasing = true;
        erase_start_ns = t;
        return true;
    case chip_op::write_lock:
        write_lock();
        break;
    case chip_op::write_flash:
    case chip_op::write_eeprom:
        if (!write_memory(op, text))
            return false;
        break;
    default:
        if (read_locked()) {
            text += ": not carried out, read locked (LB1 LB2)";
            return false;
        }
        return true;
    }
    written = true;
    write_end_ns = t;
    return true;
}

bool at90s1200::impl::enable(std::string& text)
{
    const uint64_t held = frame_start_ns - reset_fall_ns;
    if (!reset_low_long && !rule_kept(rules.reset_low, held)) {
        text += ": not carried out, timing violation: " + rule_text(rules.reset_low, held);
        return false;
    }
    mode = chip_mode::programming;
    echo_armed = true;
    return true;
}

uint8_t at90s1200::impl::read_value(chip_op op) const
{
    if (op == chip_op::read_flash)
        return state.flash[flash_index(frame)];
    if (op == chip_op::read_eeprom)
        return state.eeprom[eeprom_index(frame)];
    return SIGNATURE[signature_index(frame)];
}

bool at90s1200::impl::write_memory(chip_op op, std::string& text)
{
    if (state.lb1) {
        text += ": not carried out, write locked (LB1)";
        return false;
    }
    const uint8_t value = frame[3];
    // Flash bits only fall without an erase; EEPROM erases its byte itself.
    const bool flash = op == chip_op::write_flash;
    uint8_t& cell = flash ? state.flash[flash_index(frame)] : state.eeprom[eeprom_index(frame)];
    cell = flash ? static_cast<uint8_t>(cell & value) : value;
    if (cell != value)
        text += " (stored 0x" + hex_text(cell, 2) + ")";
    return true;
}

// Lock bits can only be programmed; only Chip Erase clears them.
void at90s1200::impl::write_lock()
{
    state.lb1 = state.lb1 || programs_lb1(frame);
    state.lb2 = state.lb2 || programs_lb2(frame);
}

// RESET ends the erase. The lock bits are cleared only once flash and
// EEPROM are wholly erased; cut short, it has reached a part of each.
void at90s1200::impl::finish_erase(uint64_t t)
{
    erasing = false;
    const uint64_t elapsed = t - erase_start_ns;
    if (rule_kept(rules.erase_wait, elapsed)) {
        erase_all();
        return;
    }
    const uint64_t least = rules.erase_wait.least_ns;
    const unsigned flash_done = erased_part(SIM_FLASH_SIZE, elapsed, least);
    const unsigned eeprom_done = erased_part(SIM_EEPROM_SIZE, elapsed, least);
    std::fill(state.flash.begin(), state.flash.begin() + flash_done, 0xFF);
    std::fill(state.eeprom.begin(), state.eeprom.begin() + eeprom_done, 0xFF);
    log.note(t, "timing violation: RESET raised, " + rule_text(rules.erase_wait, elapsed) +
                    "; Chip Erase cut short: " + std::to_string(flash_done) + " of " +
                    std::to_string(SIM_FLASH_SIZE) + " flash bytes and " + std::to_string(eeprom_done) +
                    " of " + std::to_string(SIM_EEPROM_SIZE) +
                    " EEPROM bytes erased, from address 0 on; lock bits kept");
}

void at90s1200::impl::erase_all()
{
    state.flash.fill(0xFF);
    state.eeprom.fill(0xFF);
    state.lb1 = false;
    state.lb2 = false;
}

void at90s1200::impl::end_of_run(uint64_t t)
{
    if (erasing) {
        log.note(t, "Chip Erase runs to its end after the run, RESET still low");
        erasing = false;
        erase_all();
    }
    report_margins(log, t, rules);
}

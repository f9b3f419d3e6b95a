// The chip enters programming mode when Programming Enable arrives with RESET
// held low. A part that echoes says it is in step by answering byte 1 (0x53)
// while it takes byte 2; where it does not, a positive pulse on SCK moves a
// byte part's framing on by a bit, a positive pulse on RESET starts a paged
// part's afresh, and Programming Enable goes again, as each datasheet's
// algorithm has it. The AT90S1200 echoes nothing: its answer is not
// examined, and only the clock's read-back can fail its entry.
// A run cut short by a signal (Ctrl-Break, INT 23h, whose handler the run
// sequence points at hold_in_reset before entry) holds the chip in reset
// instead of releasing it: its memory may be half written, and the
// end-of-run sequence would raise SCK, whose edge could complete the
// instruction the signal cut.
#include "device/programming.hpp"

#include <algorithm>

#include "device/instructions.hpp"
#include "device/memory.hpp"
#include "device/parts.hpp"
#include "device/waits.hpp"
#include "link/cable_lines.hpp"
#include "link/spi.hpp"
#include "link/time_base.hpp"

namespace {

// The context the break handler holds in reset.
device_context* held_on_break = nullptr;

// RESET low this long before Programming Enable.
constexpr uint32_t RESET_LOW_BEFORE_ENABLE_US = 20000;
// A RESET pulse must last two periods of the chip's clock: this covers any
// clock down to 20 kHz, and a slower chip's --sck-delay (five periods) the rest.
constexpr uint32_t RESET_PULSE_US = 100;

bool by_datasheet(device_context& device) { return device.sequence == SEQUENCE_DATASHEET; }

// With RESET high: long enough for the chip to see the pulse, then RESET
// low for the 20 ms the datasheets ask before Programming Enable.
void end_reset_pulse(device_context& device)
{
    tb_wait(std::max(ticks_for_us(RESET_PULSE_US), device.link.spi.delay_before_rise));
    reset_set(device.link, false);
    tb_wait(device_wait_covering(RESET_LOW_BEFORE_ENABLE_US));
}

// Byte 2 of the answer is the chip's copy of byte 1 when it is in step.
bool echoed(device_context& device) { return device.frame.rx[2] == ISP_PROGRAMMING_ENABLE.byte1; }

// A RESET pulse and the wait with RESET low that entry gives: the chip's
// framing starts afresh.
void restart_framing(device_context& device)
{
    reset_set(device.link, true);
    if (by_datasheet(device)) {
        end_reset_pulse(device);
        return;
    }
    tb_wait(TICKS_4MS);
    reset_set(device.link, false);
    tb_wait(TICKS_100MS);
}

// One clock pulse with MOSI left as it is; on a paged part a RESET pulse.
// 0, or 1 when SCK did not read back high.
int resynchronise(device_context& device)
{
    if (device.part->paging == nullptr)
        return spi_transfer(device.link, {}, {}, 1);
    restart_framing(device);
    return 0;
}

// Programming Enable, again until a part that echoes is in step.
entry_status enable_in_step(device_context& device)
{
    if (programming_enable(device) != 0)
        return ENTRY_NO_CLOCK;
    if (!device.part->echoes_enable)
        return ENTRY_OK;
    for (unsigned attempt = 1; !echoed(device); ++attempt) {
        if (attempt == ENABLE_ATTEMPTS)
            return ENTRY_NO_ECHO;
        if (resynchronise(device) != 0 || programming_enable(device) != 0)
            return ENTRY_NO_CLOCK;
    }
    return ENTRY_OK;
}

// The end raises SCK right after the last bit's fall. A part other than the
// AT90S1200, which may run on a clock as slow as 1 MHz, has SCK held low
// there as long as between its bits: the wait before a rise, and two ticks
// for the accesses a bit makes there (a wait of N ticks lasts more than
// N - 1).
void hold_sck_low(device_context& device)
{
    if (device.part != &default_part())
        tb_wait(device.link.spi.delay_before_rise + 3);
}

}  // namespace

void hold_in_reset(device_context& device) { lines_entry(device.link, false); }

void hold_in_reset_on_break(device_context& device) { held_on_break = &device; }

void hold_in_reset()
{
    if (held_on_break != nullptr)
        hold_in_reset(*held_on_break);
}

// SCK goes low first, then RESET high (it stays so where the chip was let
// run): the datasheets' RESET pulse comes with SCK low.
entry_status enter_programming(device_context& device)
{
    lines_entry(device.link, true);
    if (by_datasheet(device)) {
        end_reset_pulse(device);
        return enable_in_step(device);
    }
    tb_wait(TICKS_100MS);
    reset_set(device.link, false);
    tb_wait(TICKS_100MS);
    return enable_in_step(device);
}

entry_status reenter_programming(device_context& device)
{
    restart_framing(device);
    return enable_in_step(device);
}

entry_status restart_programming(device_context& device)
{
    end_reset_pulse(device);
    return enable_in_step(device);
}

int programming_enable(device_context& device)
{
    memory_entered(device);
    const isp_instruction& enable =
        by_datasheet(device) ? ISP_PROGRAMMING_ENABLE_AT_ONCE : ISP_PROGRAMMING_ENABLE;
    isp_opcode(device, enable);
    return isp_transfer(device, enable, device.frame.rx);
}

void reset_pulse(device_context& device, uint32_t duration)
{
    lines_pulse(device.link, true);
    tb_wait(duration);
    lines_pulse(device.link, false);
}

// By the datasheets RESET is let go first: raising SCK and MOSI after it
// gives the chip no edge, its serial interface off.
void leave_programming(device_context& device)
{
    if (by_datasheet(device)) {
        lines_pulse(device.link, false);
        lines_release(device.link);
        lines_rest(device.link);
        return;
    }
    hold_sck_low(device);
    lines_release(device.link);
    reset_pulse(device, TICKS_200MS);
    lines_rest(device.link);
}

// A probe sends only Programming Enable and Read Signature Byte, with ones
// in their free bytes, so a chip out of step decodes nothing that writes.
// Each try starts from a RESET pulse: only that puts a chip that lost step
// back in it.
#include "device/probe.hpp"

#include "device/instructions.hpp"
#include "device/programming.hpp"
#include "link/cable_lines.hpp"
#include "link/time_base.hpp"

namespace {

// Two periods of the slowest clock and more for the pulse; the chip's 20 ms
// with a margin before Programming Enable.
constexpr ticks RESET_HIGH = ticks_for_us(1000);
constexpr ticks RESET_LOW = ticks_for_us(25000);
constexpr unsigned READS_IN_A_ROW = 3;

void probe_frame(device_context& device, uint8_t index)
{
    isp_opcode(device, ISP_READ_SIGNATURE);
    device.frame.tx[1] = PROBE_FILL;
    device.frame.tx[2] = static_cast<uint8_t>(PROBE_INDEX_FILL | index);
    device.frame.tx[3] = PROBE_FILL;
}

// The frame's answer in step: the previous byte sent one byte later, the
// data in the last byte.
bool answer_in_step(device_context& device, uint8_t previous, uint8_t data)
{
    const auto& f = device.frame;
    return f.rx[0] == previous && f.rx[1] == f.tx[0] && f.rx[2] == f.tx[1] && f.rx[3] == data;
}

void note_levels(device_context& device, probe_answer& answer)
{
    for (uint8_t byte : device.frame.rx) {
        answer.miso_high_only = answer.miso_high_only && byte == 0xFF;
        answer.miso_low_only = answer.miso_low_only && byte == 0x00;
    }
}

int probe_enter(device_context& device, probe_answer& answer)
{
    hold_in_reset(device);
    reset_set(device.link, true);
    tb_wait(RESET_HIGH);
    reset_set(device.link, false);
    tb_wait(RESET_LOW);
    isp_opcode(device, ISP_PROGRAMMING_ENABLE);
    device.frame.tx[2] = PROBE_FILL;
    device.frame.tx[3] = PROBE_FILL;
    const int status = isp_transfer(device, ISP_PROGRAMMING_ENABLE, device.frame.rx);
    note_levels(device, answer);
    return status;
}

// `delay_us` read `expected` READS_IN_A_ROW times running; a try that
// fails ends the test at once.
bool reads_right(device_context& device, const probe_signature& expected, uint32_t delay_us, bool& silent)
{
    probe_set_delay(device, delay_us);
    for (unsigned n = 0; n < READS_IN_A_ROW; ++n) {
        probe_answer answer{};
        silent = probe_read(device, answer) != 0;
        if (silent || answer.signature != expected)
            return false;
    }
    return true;
}

}  // namespace

void probe_set_delay(device_context& device, uint32_t us)
{
    spi_defaults(device.link);
    spi_sck_delay_us(device.link, us);
}

int probe_read(device_context& device, probe_answer& answer)
{
    answer = {{}, true, true};
    if (probe_enter(device, answer) != 0)
        return 1;
    for (uint8_t i = 0; i < PROBE_SIGNATURE_BYTES; ++i) {
        probe_frame(device, i);
        if (isp_transfer(device, ISP_READ_SIGNATURE, device.frame.rx) != 0)
            return 1;
        note_levels(device, answer);
        answer.signature[i] = device.frame.rx[3];
    }
    return 0;
}

clock_result probe_clock(device_context& device, const probe_signature& expected, uint32_t& delay_us)
{
    bool silent = false;
    uint32_t bad = 0;
    uint32_t good = 0;
    while (!reads_right(device, expected, good, silent)) {
        if (silent)
            return CLOCK_SILENT;
        if (good >= PROBE_SLOWEST_US)
            return CLOCK_UNSTEADY;
        bad = good;
        good = good == 0 ? 1 : good * 2;
    }
    while (good - bad > 1) {
        const uint32_t middle = bad + (good - bad) / 2;
        const bool right = reads_right(device, expected, middle, silent);
        if (silent)
            return CLOCK_SILENT;
        (right ? good : bad) = middle;
    }
    delay_us = good;
    probe_set_delay(device, good);
    return CLOCK_FOUND;
}

link_result probe_link(device_context& device, const probe_signature& expected, unsigned count)
{
    link_result result{0, true, 0, {}, false, false};
    probe_answer answer{};
    result.silent = probe_enter(device, answer) != 0;
    uint8_t previous = device.frame.tx[3];
    // A read that came back wrong is followed by a whole signature's reads:
    // a chip out of step frames them wrong too, a flipped bit leaves them right.
    while (!result.silent &&
           (result.reads < count || (!result.all_right && result.reads <= result.first_bad + PROBE_SIGNATURE_BYTES))) {
        const auto index = static_cast<uint8_t>(result.reads % PROBE_SIGNATURE_BYTES);
        probe_frame(device, index);
        result.silent = isp_transfer(device, ISP_READ_SIGNATURE, device.frame.rx) != 0;
        if (!answer_in_step(device, previous, expected[index]) && result.all_right) {
            result.all_right = false;
            result.first_bad = result.reads;
            result.frame = device.frame;
        } else if (!result.all_right && device.frame.rx[3] != expected[index]) {
            result.data_wrong_after = true;
        }
        previous = device.frame.tx[3];
        ++result.reads;
    }
    return result;
}

// Every instruction goes out through here, so each gets the wait its row
// gives, and only that. A poll has a frame of its own, so that the frame of
// the instruction it follows stays as that left it.
#include "device/instructions.hpp"

#include <array>

#include "device/parts.hpp"
#include "device/waits.hpp"
#include "link/spi.hpp"

namespace {

ticks wait_ticks(device_context& device, isp_wait wait)
{
    switch (wait) {
    case ISP_ENABLE_WAIT:
        return TICKS_20MS;
    case ISP_WRITE_WAIT:
        return device.waits.after_write;
    case ISP_ERASE_WAIT:
        return device.waits.after_erase;
    case ISP_PAGE_WAIT:
        return device.waits.after_page;
    case ISP_FUSE_WAIT:
        return device.waits.after_fuse;
    case ISP_NO_WAIT:
        break;
    }
    return 0;
}

bool polls(device_context& device, isp_wait wait)
{
    return wait != ISP_ENABLE_WAIT && device.part->paging != nullptr && device.part->paging->polls_ready;
}

// Polls until the chip is no longer busy or `bound` has passed; 1 when a
// poll fails or the chip is still busy then. The bound is the datasheet's
// time for the cycle (or more); timed by the chip's own oscillator, the
// cycle does not end far sooner, so the chip is first asked once three
// quarters of the bound have passed.
int poll_ready(device_context& device, ticks bound)
{
    const std::array<uint8_t, ISP_FRAME_BYTES> tx = {ISP_POLL_READY.byte0, ISP_POLL_READY.byte1, 0, 0};
    std::array<uint8_t, ISP_FRAME_BYTES> rx{};
    deadline d;
    deadline_start(d, bound);
    tb_wait(bound / 4 * 3);
    for (;;) {
        const bool late = deadline_expired(d) != 0;
        if (spi_transfer(device.link, tx, rx, ISP_FRAME_BITS) != 0)
            return 1;
        if ((rx[3] & ISP_BUSY_BIT) == 0)
            return 0;
        if (late) {
            device.still_busy = true;
            return 1;
        }
    }
}

// `rx` empty: the answer is not kept.
int transfer_and_wait(device_context& device, const isp_instruction& instruction, std::span<uint8_t> rx)
{
    device.still_busy = false;
    const int status = spi_transfer(device.link, device.frame.tx, rx, ISP_FRAME_BITS);
    const ticks wait = wait_ticks(device, instruction.wait);
    if (wait == 0 || (status != 0 && !instruction.wait_always))
        return status;
    if (status == 0 && polls(device, instruction.wait))
        return poll_ready(device, wait);
    tb_wait(wait);
    return status;
}

}  // namespace

void isp_opcode(device_context& device, const isp_instruction& instruction)
{
    device.frame.tx[0] = instruction.byte0;
    device.frame.tx[1] = instruction.byte1;
}

int isp_transfer(device_context& device, const isp_instruction& instruction)
{
    return transfer_and_wait(device, instruction, {});
}

int isp_transfer(device_context& device, const isp_instruction& instruction,
                 std::span<uint8_t, ISP_FRAME_BYTES> rx)
{
    return transfer_and_wait(device, instruction, rx);
}

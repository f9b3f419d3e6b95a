// Every instruction goes out through here, so each gets the wait its row
// gives, and only that.
#include "device/instructions.hpp"

#include "device/waits.hpp"
#include "link/spi.hpp"

namespace {

ticks wait_ticks(isp_wait wait)
{
    switch (wait) {
    case ISP_ENABLE_WAIT:
        return TICKS_20MS;
    case ISP_WRITE_WAIT:
        return device_waits.after_write;
    case ISP_ERASE_WAIT:
        return device_waits.after_erase;
    case ISP_NO_WAIT:
        break;
    }
    return 0;
}

// `rx` empty: the answer is not kept.
int transfer_and_wait(const isp_instruction& instruction, std::span<uint8_t> rx)
{
    const int status = spi_transfer(isp_frame.tx, rx, ISP_FRAME_BITS);
    const ticks wait = wait_ticks(instruction.wait);
    if (wait != 0 && (status == 0 || instruction.wait_always))
        tb_wait(wait);
    return status;
}

}  // namespace

void isp_opcode(const isp_instruction& instruction)
{
    isp_frame.tx[0] = instruction.byte0;
    isp_frame.tx[1] = instruction.byte1;
}

int isp_transfer(const isp_instruction& instruction) { return transfer_and_wait(instruction, {}); }

int isp_transfer(const isp_instruction& instruction, std::span<uint8_t, ISP_FRAME_BYTES> rx)
{
    return transfer_and_wait(instruction, rx);
}

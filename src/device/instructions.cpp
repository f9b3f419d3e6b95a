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

}  // namespace

void isp_opcode(const isp_instruction& instruction)
{
    isp_frame.tx[0] = instruction.byte0;
    isp_frame.tx[1] = instruction.byte1;
}

int isp_transfer(const isp_instruction& instruction, uint8_t* rx)
{
    const int status = spi_transfer(isp_frame.tx, rx, 32);
    const ticks wait = wait_ticks(instruction.wait);
    if (wait != 0 && (status == 0 || instruction.wait_always))
        tb_wait(wait);
    return status;
}

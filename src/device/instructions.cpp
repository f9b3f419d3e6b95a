// Every instruction goes out through here, so each gets the wait its row
// gives, and only that.
#include "device/instructions.hpp"

#include "link/spi.hpp"

void isp_opcode(const isp_instruction& instruction)
{
    isp_frame.tx[0] = instruction.byte0;
    isp_frame.tx[1] = instruction.byte1;
}

int isp_transfer(const isp_instruction& instruction, uint8_t* rx)
{
    const int status = spi_transfer(isp_frame.tx, rx, 32);
    if (instruction.wait != 0 && (status == 0 || instruction.wait_always))
        tb_wait(instruction.wait);
    return status;
}

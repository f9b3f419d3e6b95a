// The chip is not polled: each instruction is followed by the fixed wait
// the chip needs, whether or not its transfer went through.
#include "device/chip_ops.hpp"

#include "link/port_lines.hpp"
#include "link/spi.hpp"
#include "link/time_base.hpp"

int chip_erase()
{
    isp_frame.tx[0] = 0xAC;
    isp_frame.tx[1] = 0x80;
    const int status = spi_transfer(isp_frame.tx, nullptr, 32);
    tb_wait(TICKS_10MS);
    // Raising RESET ends the erase cycle; nothing else is sent this run.
    data_lines(RESET, RESET);
    return status;
}

int write_lock_bits(uint8_t first_byte, uint8_t lock_byte)
{
    isp_frame.tx[0] = first_byte;
    isp_frame.tx[1] = lock_byte;
    const int status = spi_transfer(isp_frame.tx, nullptr, 32);
    tb_wait(TICKS_4MS);
    return status;
}

int read_signature(uint8_t* buffer)
{
    isp_frame.tx[0] = 0x30;
    isp_frame.tx[1] = 0x00;
    for (uint8_t i = 0; i < 4; ++i) {
        isp_frame.tx[2] = i;
        const int status = spi_transfer(isp_frame.tx, isp_frame.rx, 32);
        if (status != 0)
            return status;
        buffer[i] = isp_frame.rx[3];
    }
    return 0;
}

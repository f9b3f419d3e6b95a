// The chip is not polled: each instruction is followed by the fixed wait
// the chip needs, whether or not its transfer went through.
#include "device/chip_ops.hpp"

#include "device/instructions.hpp"
#include "link/port_lines.hpp"
#include "link/spi.hpp"

int chip_erase()
{
    isp_opcode(ISP_CHIP_ERASE);
    const int status = isp_transfer(ISP_CHIP_ERASE);
    // Raising RESET ends the erase cycle; nothing else is sent this run.
    data_lines(ADAPTER_WIRING.reset, ADAPTER_WIRING.reset);
    return status;
}

int write_lock_bits(const isp_instruction& lock)
{
    isp_opcode(lock);
    return isp_transfer(lock);
}

int read_signature(std::span<uint8_t, ISP_SIGNATURE_BYTES> buffer)
{
    isp_opcode(ISP_READ_SIGNATURE);
    for (uint8_t i = 0; i < ISP_SIGNATURE_BYTES; ++i) {
        isp_frame.tx[2] = i;
        const int status = isp_transfer(ISP_READ_SIGNATURE, isp_frame.rx);
        if (status != 0)
            return status;
        buffer[i] = isp_frame.rx[3];
    }
    return 0;
}

// Each instruction is followed by the wait the chip needs (instructions.hpp).
#include "device/chip_ops.hpp"

#include "device/instructions.hpp"
#include "device/parts.hpp"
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

namespace {

// The lock byte's LB1 and LB2 (bits 0 and 1) from Write Lock Bits' (bits 1
// and 2 of byte 1), every other bit 1: unprogrammed.
uint8_t lock_byte_of(const isp_instruction& lock)
{
    return static_cast<uint8_t>(0xFC | ((lock.byte1 >> 1) & 0x03));
}

int read_answer(const isp_instruction& instruction, uint8_t index, uint8_t& value)
{
    isp_opcode(instruction);
    isp_frame.tx[2] = index;
    isp_frame.tx[3] = ISP_READ_FILL;
    const int status = isp_transfer(instruction, isp_frame.rx);
    if (status == 0)
        value = isp_frame.rx[3];
    return status;
}

int write_value(const isp_instruction& instruction, uint8_t value)
{
    isp_opcode(instruction);
    isp_frame.tx[2] = 0x00;
    isp_frame.tx[3] = value;
    return isp_transfer(instruction);
}

}  // namespace

int write_lock_bits(const isp_instruction& lock)
{
    if (device_part->paging != nullptr)
        return write_lock_byte(lock_byte_of(lock));
    isp_opcode(lock);
    return isp_transfer(lock);
}

int read_fuse(unsigned which, uint8_t& value) { return read_answer(ISP_READ_FUSE[which], 0x00, value); }

int write_fuse(unsigned which, uint8_t value) { return write_value(ISP_WRITE_FUSE[which], value); }

int read_lock_byte(uint8_t& value) { return read_answer(ISP_READ_LOCK, 0x00, value); }

int write_lock_byte(uint8_t value) { return write_value(ISP_WRITE_LOCK_BYTE, value); }

int read_calibration(unsigned index, uint8_t& value)
{
    return read_answer(ISP_READ_CALIBRATION, static_cast<uint8_t>(index), value);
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

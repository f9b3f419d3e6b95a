// Each instruction is followed by the wait the chip needs (instructions.hpp).
#include "device/chip_ops.hpp"

#include "device/fuse_access.hpp"
#include "device/instructions.hpp"
#include "device/parts.hpp"
#include "device/programming.hpp"
#include "link/cable_lines.hpp"
#include "link/spi.hpp"

int chip_erase(device_context& device)
{
    isp_opcode(device, ISP_CHIP_ERASE);
    const int status = isp_transfer(device, ISP_CHIP_ERASE);
    // Raising RESET ends the erase cycle; nothing else is sent this run.
    reset_set(device.link, true);
    return status;
}

namespace {

// The lock byte's LB1 and LB2 (bits 0 and 1) from Write Lock Bits' (bits 1
// and 2 of byte 1), every other bit 1: unprogrammed.
uint8_t lock_byte_of(const isp_instruction& lock)
{
    return static_cast<uint8_t>(0xFC | ((lock.byte1 >> 1) & 0x03));
}

}  // namespace

// A paged part's write comes between two RESET pulses and entries: before
// it, so that no edge lost earlier shifts the chip's framing of it, after it,
// so that no later edge can complete a write the chip was an edge short of.
int write_lock_bits(device_context& device, const isp_instruction& lock)
{
    if (device.part->paging != nullptr) {
        if (reenter_programming(device) != ENTRY_OK)
            return 1;
        const fuse_access_status sent = write_lock_byte(device, lock_byte_of(lock));
        return reenter_programming(device) != ENTRY_OK || sent != FUSE_ACCESS_OK ? 1 : 0;
    }
    isp_opcode(device, lock);
    return isp_transfer(device, lock);
}

int read_signature(device_context& device, std::span<uint8_t, ISP_SIGNATURE_BYTES> buffer)
{
    isp_opcode(device, ISP_READ_SIGNATURE);
    for (uint8_t i = 0; i < ISP_SIGNATURE_BYTES; ++i) {
        device.frame.tx[2] = i;
        const int status = isp_transfer(device, ISP_READ_SIGNATURE, device.frame.rx);
        if (status != 0)
            return status;
        buffer[i] = device.frame.rx[3];
    }
    return 0;
}

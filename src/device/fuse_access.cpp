// The chip shifts out each byte it has taken while it takes the next, so
// bytes 0 and 1 of every instruction come back during bytes 1 and 2, and
// a write's byte 2 during its byte 3. A lost edge puts that echo a bit
// behind for the rest of the run, which is how it shows; a flipped MISO bit
// shows there too, or in two reads that differ. A byte part's instructions
// carry its fuse byte and lock bits as its frame says; both are handed on
// as the fuse commands show them (part_fuses).
#include "device/fuse_access.hpp"

#include "device/instructions.hpp"
#include "device/parts.hpp"
#include "device/waits.hpp"
#include "link/spi.hpp"

namespace {

// The last bit of a frame: the one on which a write is carried out.
constexpr uint16_t LAST_BIT = ISP_FRAME_BITS - 1;
// Of byte 3's echo, the bits that have come back before the last edge.
constexpr uint8_t ECHO_BEFORE_LAST = 0xFE;

// Where Read Fuse and Lock Bits answers LB1 and LB2, and where a byte
// part's lock byte shows them.
constexpr uint8_t SHARED_LB1 = 0x80;
constexpr uint8_t SHARED_LB2 = 0x40;
constexpr uint8_t BYTE_LB1 = 0x02;
constexpr uint8_t BYTE_LB2 = 0x04;

fuse_frame run_frame(device_context& device) { return part_fuse_layout(*device.part).frame; }

bool opcode_echoed(device_context& device)
{
    return device.frame.rx[1] == device.frame.tx[0] && device.frame.rx[2] == device.frame.tx[1];
}

fuse_access_status read_answer(device_context& device, const isp_instruction& instruction, uint8_t index,
                               uint8_t& value)
{
    isp_opcode(device, instruction);
    device.frame.tx[2] = index;
    device.frame.tx[3] = ISP_READ_FILL;
    if (isp_transfer(device, instruction, device.frame.rx) != 0)
        return FUSE_ACCESS_NO_CLOCK;
    if (!opcode_echoed(device))
        return FUSE_ACCESS_OUT_OF_STEP;
    value = device.frame.rx[3];
    return FUSE_ACCESS_OK;
}

// `byte1` takes the place of the instruction's second byte where the part
// writes its bits there.
fuse_access_status write_value(device_context& device, const isp_instruction& instruction, uint8_t byte1,
                               uint8_t value)
{
    isp_opcode(device, instruction);
    device.frame.tx[1] = byte1;
    device.frame.tx[2] = 0x00;
    device.frame.tx[3] = value;
    if (spi_transfer_part(device.link, device.frame.tx, device.frame.rx, 0, LAST_BIT) != 0)
        return FUSE_ACCESS_NO_CLOCK;
    if (!opcode_echoed(device) || ((device.frame.rx[3] ^ device.frame.tx[2]) & ECHO_BEFORE_LAST) != 0)
        return FUSE_ACCESS_OUT_OF_STEP;
    if (spi_transfer_part(device.link, device.frame.tx, device.frame.rx, LAST_BIT, ISP_FRAME_BITS) != 0)
        return FUSE_ACCESS_NO_CLOCK;
    tb_wait(device.waits.after_fuse);
    return FUSE_ACCESS_OK;
}

// The bits a byte part's write carries: all but SPIEN where it is not
// written serially.
uint8_t written_bits(const part_fuses& fuses)
{
    const auto spien = static_cast<uint8_t>(fuses.spien_written ? 0u : 1u << fuses.spien.bit);
    return static_cast<uint8_t>(fuses.fuse_bits[FUSE_LOW] & ~spien);
}

// A byte part's lock bits in the place its Write Lock Bits takes them.
uint8_t byte_lock(bool lb1, bool lb2)
{
    return static_cast<uint8_t>(~((lb1 ? BYTE_LB1 : 0) | (lb2 ? BYTE_LB2 : 0)));
}

}  // namespace

fuse_access_status read_fuse(device_context& device, unsigned which, uint8_t& value)
{
    const part_fuses fuses = part_fuse_layout(*device.part);
    if (fuses.frame == FUSE_FRAME_PAGED)
        return read_answer(device, ISP_READ_FUSE[which], 0x00, value);
    if (fuses.frame != FUSE_FRAME_SHARED)
        return read_answer(device, ISP_READ_FUSE[FUSE_LOW], 0x00, value);
    const fuse_access_status status = read_answer(device, ISP_READ_FUSE_AND_LOCK, 0x00, value);
    if (status == FUSE_ACCESS_OK)
        value = static_cast<uint8_t>(value | ~fuses.fuse_bits[FUSE_LOW]);
    return status;
}

fuse_access_status read_lock_byte(device_context& device, uint8_t& value)
{
    const fuse_frame frame = run_frame(device);
    uint8_t answer = 0;
    const fuse_access_status status = read_answer(device, ISP_READ_LOCK, 0x00, answer);
    if (status != FUSE_ACCESS_OK)
        return status;
    if (frame == FUSE_FRAME_PAGED)
        value = answer;
    else if (frame == FUSE_FRAME_SHARED)
        value = byte_lock((answer & SHARED_LB1) == 0, (answer & SHARED_LB2) == 0);
    else
        value = byte_lock((answer & BYTE_LB1) == 0, (answer & BYTE_LB2) == 0);
    return FUSE_ACCESS_OK;
}

fuse_access_status read_calibration(device_context& device, unsigned index, uint8_t& value)
{
    return read_answer(device, ISP_READ_CALIBRATION, static_cast<uint8_t>(index), value);
}

fuse_access_status write_fuse(device_context& device, unsigned which, uint8_t value)
{
    const part_fuses fuses = part_fuse_layout(*device.part);
    switch (fuses.frame) {
    case FUSE_FRAME_PAGED:
        return write_value(device, ISP_WRITE_FUSE[which], ISP_WRITE_FUSE[which].byte1, value);
    case FUSE_FRAME_BYTE3:
        return write_value(device, ISP_WRITE_FUSE_BITS, ISP_WRITE_FUSE_BITS.byte1, value);
    case FUSE_FRAME_BYTE1:
        return write_value(device, ISP_WRITE_FUSE_BITS, static_cast<uint8_t>(ISP_WRITE_FUSE_BITS.byte1 |
                                                                      (value & written_bits(fuses))),
                           0x00);
    default:
        return write_value(device, ISP_WRITE_FSTRT,
                           static_cast<uint8_t>(ISP_WRITE_FSTRT.byte1 | (value & written_bits(fuses))), 0x00);
    }
}

fuse_access_status write_lock_byte(device_context& device, uint8_t value)
{
    return write_value(device, ISP_WRITE_LOCK_BYTE, ISP_WRITE_LOCK_BYTE.byte1, value);
}

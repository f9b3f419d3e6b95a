// The AT90S1200's serial programming instructions, one row each: the opcode
// bytes the programmer sends and the wait the chip needs after each. This is
// the only place the programmer spells an opcode. The simulator's chip model
// decodes them from the datasheet on its own, on purpose: it is the oracle
// the programmer is tested against, so it shares nothing with this table.
#pragma once

#include <cstdint>
#include <span>

#include "link/spi.hpp"

// The wait after an instruction. The chip's write and erase cycles grow as
// its supply falls, so their waits are the ones device_waits holds.
enum isp_wait {
    ISP_NO_WAIT,
    ISP_ENABLE_WAIT,  // TICKS_20MS
    ISP_WRITE_WAIT,   // device_waits.after_write
    ISP_ERASE_WAIT,   // device_waits.after_erase
};

struct isp_instruction {
    uint8_t byte0;
    // The fixed second byte; a memory instruction sends its address's high
    // byte there instead.
    uint8_t byte1;
    isp_wait wait;     // after the transfer
    bool wait_always;  // also after a failed transfer; else only after a good one
};

// Entry: the chip answers from then on; 20 ms pass before anything else.
constexpr isp_instruction ISP_PROGRAMMING_ENABLE = {0xAC, 0x53, ISP_ENABLE_WAIT, true};
// Flash, EEPROM and lock bits to their erased state; raising RESET ends it.
constexpr isp_instruction ISP_CHIP_ERASE = {0xAC, 0x80, ISP_ERASE_WAIT, true};
// Write Lock Bits, bits 2 and 1 of byte 1 being LB2 and LB1 (0 programs):
// lock bit 1 alone locks writing, both lock reading too. The other bits of
// byte 1 are 1, as the instruction table fixes them.
constexpr isp_instruction ISP_LOCK_WRITES = {0xAC, 0xFD, ISP_WRITE_WAIT, true};
constexpr isp_instruction ISP_LOCK_READS_AND_WRITES = {0xAC, 0xF9, ISP_WRITE_WAIT, true};

// The memories, one byte each; byte 0 of a flash instruction gets
// ISP_FLASH_HIGH_BYTE for the high byte of its word.
constexpr isp_instruction ISP_READ_FLASH = {0x20, 0x00, ISP_NO_WAIT, false};
constexpr isp_instruction ISP_WRITE_FLASH = {0x40, 0x00, ISP_WRITE_WAIT, false};
constexpr isp_instruction ISP_READ_EEPROM = {0xA0, 0x00, ISP_NO_WAIT, false};
constexpr isp_instruction ISP_WRITE_EEPROM = {0xC0, 0x00, ISP_WRITE_WAIT, false};
constexpr uint8_t ISP_FLASH_HIGH_BYTE = 0x08;
// Byte 3 of a read, in whose place the chip answers with the data.
constexpr uint8_t ISP_READ_FILL = 0x55;

// Byte 2 is the index, 0 to ISP_SIGNATURE_BYTES - 1.
constexpr isp_instruction ISP_READ_SIGNATURE = {0x30, 0x00, ISP_NO_WAIT, false};
constexpr unsigned ISP_SIGNATURE_BYTES = 4;

// Puts the row's bytes 0 and 1 into the shared frame.
void isp_opcode(const isp_instruction& instruction);
// Sends the shared frame's four bytes, the answer into `rx` when given, then
// waits as the row says. 0 or 1 as spi_transfer.
[[nodiscard]] int isp_transfer(const isp_instruction& instruction);
[[nodiscard]] int isp_transfer(const isp_instruction& instruction,
                               std::span<uint8_t, ISP_FRAME_BYTES> rx);

// The serial programming instructions, one row each: the AT90S1200's and
// those the paged parts add, the opcode bytes the programmer sends and the
// wait the chip needs after each. This is
// the only place the programmer spells an opcode. The simulator's chip model
// decodes them from the datasheet on its own, on purpose: it is the oracle
// the programmer is tested against, so it shares nothing with this table.
#pragma once

#include <cstdint>
#include <span>

#include "device/device_context.hpp"
#include "link/spi.hpp"

// The wait after an instruction. The chip's write and erase cycles grow as
// its supply falls, so their waits are the ones the context holds.
enum isp_wait {
    ISP_NO_WAIT,
    ISP_ENABLE_WAIT,  // TICKS_20MS
    ISP_WRITE_WAIT,   // device_context::waits.after_write
    ISP_ERASE_WAIT,   // waits.after_erase
    ISP_PAGE_WAIT,    // waits.after_page
    ISP_FUSE_WAIT,    // waits.after_fuse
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
// The same where the datasheets' algorithm is followed: its 20 ms come
// before it, none after.
constexpr isp_instruction ISP_PROGRAMMING_ENABLE_AT_ONCE = {0xAC, 0x53, ISP_NO_WAIT, false};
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

// The paged parts' own. Load Program Memory Page takes the word's offset
// in the page from byte 2 (the bits above it are not looked at), byte 0
// gets ISP_FLASH_HIGH_BYTE for the high byte; Write Program Memory Page
// takes the page's word address in bytes 1 and 2.
constexpr isp_instruction ISP_LOAD_PAGE = {0x40, 0x00, ISP_NO_WAIT, false};
constexpr isp_instruction ISP_WRITE_PAGE = {0x4C, 0x00, ISP_PAGE_WAIT, false};
// The EEPROM pages of the parts whose rows give them (part_paging::
// eeprom_page_bytes): Load EEPROM Memory Page takes the byte's offset in
// the page from byte 2 and its value from byte 3; Write EEPROM Memory Page
// takes the page's byte address in bytes 1 and 2 and programs the bytes
// loaded, only those, in one EEPROM cycle.
constexpr isp_instruction ISP_LOAD_EEPROM_PAGE = {0xC1, 0x00, ISP_NO_WAIT, false};
constexpr isp_instruction ISP_WRITE_EEPROM_PAGE = {0xC2, 0x00, ISP_WRITE_WAIT, false};
// Byte 2 is bits 23 to 16 of the word address that Read Program Memory and
// Write Program Memory Page take on a part whose flash is beyond 64K words;
// the chip keeps it until the next.
constexpr isp_instruction ISP_LOAD_EXTENDED_ADDRESS = {0x4D, 0x00, ISP_NO_WAIT, false};
// Bit 0 of byte 3 is 1 while a write or erase cycle runs.
constexpr isp_instruction ISP_POLL_READY = {0xF0, 0x00, ISP_NO_WAIT, false};
constexpr uint8_t ISP_BUSY_BIT = 0x01;
// The lock byte, 0 programs a bit: bit 0 is LB1, bit 1 LB2, the bits above
// them the boot lock bits where the part has them.
constexpr isp_instruction ISP_READ_LOCK = {0x58, 0x00, ISP_NO_WAIT, false};
constexpr isp_instruction ISP_WRITE_LOCK_BYTE = {0xAC, 0xE0, ISP_FUSE_WAIT, false};
// By fuse byte: low, high, extended; byte 3 carries the value.
constexpr isp_instruction ISP_READ_FUSE[] = {
    {0x50, 0x00, ISP_NO_WAIT, false}, {0x58, 0x08, ISP_NO_WAIT, false}, {0x50, 0x08, ISP_NO_WAIT, false}};
constexpr isp_instruction ISP_WRITE_FUSE[] = {
    {0xAC, 0xA0, ISP_FUSE_WAIT, false}, {0xAC, 0xA8, ISP_FUSE_WAIT, false}, {0xAC, 0xA4, ISP_FUSE_WAIT, false}};
// Byte 2 is the index.
constexpr isp_instruction ISP_READ_CALIBRATION = {0x38, 0x00, ISP_NO_WAIT, false};
// The byte parts' fuse instructions where they are not the low fuse byte's
// above: the AT90S4433's Write Fuse Bits takes the bits in byte 1's low
// five bits, the AT90S2323's, 2343's and 8535's Write FSTRT (RCEN) in its
// bit 0; Read Fuse and Lock Bits answers both in byte 3.
constexpr isp_instruction ISP_WRITE_FUSE_BITS = {0xAC, 0xA0, ISP_FUSE_WAIT, false};
constexpr isp_instruction ISP_WRITE_FSTRT = {0xAC, 0xBE, ISP_FUSE_WAIT, false};
constexpr isp_instruction ISP_READ_FUSE_AND_LOCK = {0x58, 0x00, ISP_NO_WAIT, false};

// Puts the row's bytes 0 and 1 into the shared frame.
void isp_opcode(device_context& device, const isp_instruction& instruction);
// Sends the shared frame's four bytes, the answer into `rx` when given, then
// waits as the row says: on a part that answers Poll RDY/BSY a wait after a
// write or erase polls until the chip is ready, for at most the wait. 0, or
// 1 as spi_transfer or when the chip is still busy at the bound (the
// context's still_busy then says so).
[[nodiscard]] int isp_transfer(device_context& device, const isp_instruction& instruction);
[[nodiscard]] int isp_transfer(device_context& device, const isp_instruction& instruction,
                               std::span<uint8_t, ISP_FRAME_BYTES> rx);

// Byte and block access to the chip's flash and EEPROM, one instruction per
// byte, with a wait after every write; a paged part's flash blocks are
// written a page at a time, and EEPROM blocks too where the part has EEPROM
// pages.
#pragma once

#include <cstdint>
#include <span>

#include "device/device_context.hpp"
#include "device/parts.hpp"

// The default part's memories; a run's are its part's (part_memory).
constexpr uint32_t FLASH_SIZE = 1024;
constexpr uint32_t EEPROM_SIZE = 64;
constexpr uint8_t REGION_FLASH = 0x00;
constexpr uint8_t REGION_EEPROM = 0x80;

// A memory of the chip: the region its instructions carry, and its size.
struct chip_memory {
    uint8_t region;
    uint32_t size;
};
constexpr chip_memory NO_MEMORY = {REGION_FLASH, 0};

enum memory_name { MEMORY_NONE, MEMORY_FLASH, MEMORY_EEPROM };
// The memory `name` of `part`; NO_MEMORY for MEMORY_NONE.
chip_memory part_memory(const part_row& part, memory_name name);
// What an erased byte of either memory reads.
constexpr uint8_t ERASED_BYTE = 0xFF;

// Tells the context's progress callback, when there is one.
void memory_tell_progress(device_context& device, block_kind kind, unsigned done, unsigned total);

// The chip has just been given Programming Enable: what it held of Load
// Extended Address is not to be counted on, and the next flash instruction
// beyond 64K words gives it again.
void memory_entered(device_context& device);

// What read_block and verify_block found.
enum block_status : int {
    BLOCK_BLANK = 0,        // every byte read, each 0xFF; also an empty range
    BLOCK_DATA = 1,         // every byte read (and equal to the buffer), some not 0xFF
    BLOCK_READ_FAILED = 2,  // a read failed; reading stopped there, nothing was compared
    BLOCK_DIFFER = 3,       // every byte read, and they differ from the buffer
};

// 0, or 1 when a transfer failed; the writes stop at the first failure.
// write_byte is a byte part's or EEPROM's; on a paged part's flash only the
// block writes write.
[[nodiscard]] int write_byte(device_context& device, uint32_t address, uint8_t value, uint8_t region);
// `destination` is written only on 0.
[[nodiscard]] int read_byte(device_context& device, uint32_t address, uint8_t& destination, uint8_t region);
// A block is its buffer: byte i belongs to address adr0 + i, and the range
// is as long as the buffer.
[[nodiscard]] int write_block(device_context& device, std::span<const uint8_t> source, uint32_t adr0,
                              uint8_t region);
// A paged part's flash: `bytes`, all in one page, loaded from adr0 on (a
// word's other half as 0xFF, which programs nothing), then the page written;
// no progress is told.
[[nodiscard]] int write_page_bytes(device_context& device, std::span<const uint8_t> bytes, uint32_t adr0);
// A part with EEPROM pages: the bytes of `bytes` that `loaded` marks, all
// in one page, loaded from adr0 on, then the page written; the others keep
// what they hold. No progress is told.
[[nodiscard]] int write_eeprom_page_bytes(device_context& device, std::span<const uint8_t> bytes,
                                          std::span<const bool> loaded, uint32_t adr0);
// The run's part's EEPROM page in bytes; 1 where it writes EEPROM a byte
// at a time.
uint32_t eeprom_page_bytes(device_context& device);
[[nodiscard]] int fill_block(device_context& device, uint8_t value, uint32_t adr0, uint32_t num,
                             uint8_t region);
[[nodiscard]] block_status read_block(device_context& device, std::span<uint8_t> destination, uint32_t adr0,
                                      uint8_t region);
// `read_back` holds at least as many bytes as `expected`.
[[nodiscard]] block_status verify_block(device_context& device, std::span<const uint8_t> expected,
                                        std::span<uint8_t> read_back, uint32_t adr0, uint8_t region);

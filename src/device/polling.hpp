// Programming at the chip's own speed: a Chip Erase that no supply voltage
// cuts short, and writes that end when the chip shows the byte written (data
// polling) instead of after a fixed wait, each confirmed by the read that
// ends it.
#pragma once

#include <cstdint>
#include <span>

#include "device/device_context.hpp"

enum poll_status : int {
    POLL_WRITTEN = 0,          // read back as written
    POLL_TRANSFER_FAILED = 1,  // a transfer failed: SCK did not read back high
    POLL_NEVER = 2,            // still read 0xFF once the longest write cycle had passed
    POLL_DIFFERENT = 3,        // the chip is done and holds another value
};

// Chip Erase, the chip left ready for writes: on a paged part polled
// through RDY/BSY, or waited out, in programming mode still; on a byte part
// given the erase cycle of the lowest supply, the RESET pulse that ends it,
// and programming mode entered again. 0, or 1 when a transfer failed (or the
// chip stayed busy, or did not come back in step).
[[nodiscard]] int erase_for_writing(device_context& device);

// Writes `value` at `address`, then reads it back from the supply's write
// time on until it reads as written (or, for flash, as anything but what
// the chip shows while busy), at most until the lowest supply's write cycle
// has passed since the write. A value that polling cannot tell from busy is
// read once, after that whole cycle. `read_back` holds the last read.
[[nodiscard]] poll_status write_polled(device_context& device, uint32_t address, uint8_t value,
                                       uint8_t region, uint8_t& read_back);

// Where a range's writes stopped: POLL_WRITTEN when every byte was written
// (some may hold another value: their reads tell), else the failure and the
// index of its byte.
struct polled_range {
    poll_status status;
    unsigned index;
};

// Byte i of the spans belongs to address adr0 + i; all three are as long.
// write_polled for every byte `wanted` marks that is not ERASED_BYTE, in
// address order, its last read into read_back[i]; stops at a failed transfer
// or a byte that never read back.
[[nodiscard]] polled_range write_polled_range(device_context& device, std::span<const uint8_t> source,
                                              std::span<const bool> wanted, uint32_t adr0,
                                              uint8_t region, std::span<uint8_t> read_back);

// Reads every byte `wanted` marks that is ERASED_BYTE in `source`, the bytes
// the writes skipped, into read_back[i]. 0, or 1 when a read failed; reading
// stops there.
[[nodiscard]] int read_skipped_range(device_context& device, std::span<const uint8_t> source,
                                     std::span<const bool> wanted, uint32_t adr0, uint8_t region,
                                     std::span<uint8_t> read_back);

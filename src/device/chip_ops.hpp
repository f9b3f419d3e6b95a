// The operations on the chip as a whole: Chip Erase, Write Lock Bits and the
// signature bytes (a paged part's fuse and lock bytes: fuse_access.hpp).
#pragma once

#include <cstdint>
#include <span>

#include "device/instructions.hpp"

[[nodiscard]] int chip_erase(device_context& device);
// `lock`: ISP_LOCK_WRITES or ISP_LOCK_READS_AND_WRITES; a paged part is
// sent the same lock bits in its lock byte, the boot lock bits left alone.
[[nodiscard]] int write_lock_bits(device_context& device, const isp_instruction& lock);
// ISP_SIGNATURE_BYTES into `buffer`, up to the first failed read.
[[nodiscard]] int read_signature(device_context& device, std::span<uint8_t, ISP_SIGNATURE_BYTES> buffer);


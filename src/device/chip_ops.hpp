// The operations on the chip as a whole: Chip Erase, Write Lock Bits and the
// signature bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "device/instructions.hpp"

[[nodiscard]] int chip_erase();
// `lock`: ISP_LOCK_WRITES or ISP_LOCK_READS_AND_WRITES.
[[nodiscard]] int write_lock_bits(const isp_instruction& lock);
// ISP_SIGNATURE_BYTES into `buffer`, up to the first failed read.
[[nodiscard]] int read_signature(std::span<uint8_t, ISP_SIGNATURE_BYTES> buffer);

// Signature bytes 0 to 2 of the AT90S1200: Atmel, 1 KB of flash, the part.
constexpr std::array<uint8_t, 3> AT90S1200_SIGNATURE = {0x1E, 0x90, 0x01};

// True when `signature`, bytes 0 to 2 as read, is the AT90S1200's.
inline bool is_at90s1200(std::span<const uint8_t> signature)
{
    return signature.size() >= AT90S1200_SIGNATURE.size() &&
           std::equal(AT90S1200_SIGNATURE.begin(), AT90S1200_SIGNATURE.end(), signature.begin());
}

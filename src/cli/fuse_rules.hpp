// A part's fuse bytes as values (a paged part's, or a byte part's one):
// their names, safe mode's rules and the bits a read-back is compared in,
// all from a part's row.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device/parts.hpp"

using fuse_set = std::array<uint8_t, PART_MAX_FUSE_BYTES>;

inline constexpr const char* FUSE_NAMES[PART_MAX_FUSE_BYTES] = {"low", "high", "extended"};
inline constexpr const char* FUSE_WORDS[PART_MAX_FUSE_BYTES] = {"fl", "fh", "fx"};

// "0xD7".
std::string fuse_hex(unsigned value);
// "low 0x62, high 0xDF, extended 0xFF", the part's bytes only.
std::string fuses_text(const part_row& part, const fuse_set& fuses);

// The mask of `fuse` in fuse byte `byte`, 0 when it lies elsewhere or the
// part has none.
uint8_t fuse_mask(const fuse_bit& fuse, unsigned byte);
bool fuse_programmed(const fuse_set& fuses, const fuse_bit& fuse);
// The bits of fuse byte `which` a read-back must show as written: the ones
// the part has, but SPIEN where it is not written serially.
uint8_t fuse_compared_bits(const part_row& part, unsigned which);

// Why safe mode refuses the fuses `after`, the chip's being `before`, and
// the fuse byte the rule is about; `why` empty when it does not.
struct fuse_refusal {
    unsigned byte;
    std::string why;
};
fuse_refusal safe_mode_refusal(const part_row& part, const fuse_set& before, const fuse_set& after);

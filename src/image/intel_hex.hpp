// Intel HEX, as AVR assemblers and objcopy write it: reading a file's records
// into a memory map at the file's own byte addresses, and writing a range of
// memory as records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "image/image.hpp"

enum hex_result {
    HEX_OK = 0,        // the file is Intel HEX; `map` holds its data
    HEX_NOT_HEX = 1,   // the file is not Intel HEX throughout; `reason` says where
    HEX_REFUSED = 2,   // it is Intel HEX, but not for this memory; `reason` says why
};

// Reads `file` from its current position to its end as Intel HEX records
// (types 00 to 05, valid checksums, an end-of-file record) for a memory of
// `region_size` bytes. Lines may end in LF or CR LF; hexadecimal digits may be
// lower case. `map` is changed only on HEX_OK.
hex_result hex_read(std::FILE* file, uint16_t region_size, image_map& map, std::string& reason);

// The memory from address `adr0` on, as long as `bytes`, as 16-byte data
// records (an extended linear address record before any that needs one) and
// the end-of-file record, every line ending in CR LF.
std::string hex_format(std::span<const uint8_t> bytes, uint16_t adr0);

// True when the name ends in `extension` (".hex"), in any case.
bool name_ends_with(const char* file_name, const char* extension);

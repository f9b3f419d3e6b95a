// Raw binary memory images: no header, byte i belongs to address adr0 + i.
#pragma once

#include <cstdint>

constexpr uint8_t IMAGE_FILL = 0xFF;

// Loads up to `count` bytes into buffer[0..count-1], the rest IMAGE_FILL, and
// lowers cmd_request.num to the file's length when that is shorter.
// 0: loaded. 1: the file cannot be opened or is no regular file (refused at
// once, never waited for). 2: reading failed part-way (the buffer and num are
// then not to be used).
int image_load(uint8_t* buffer, int16_t count, const char* file_name);

// Writes buffer[0..count-1] as the file's whole contents. A regular file (also
// behind symbolic links) is replaced only when the new one is complete and on
// the disk, keeping its mode; anything else (/dev/null, a FIFO) is written
// directly. 0: written. 1: it cannot be created, written or closed; a regular
// file is then as it was.
int image_save(const uint8_t* buffer, int16_t count, const char* file_name);

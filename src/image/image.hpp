// Image files of a memory: raw binary images (no header, byte i belongs to
// address adr0 + i) and Intel HEX files (each byte at the file's own
// address). A file is read as Intel HEX by its content and written as Intel
// HEX by its name.
#pragma once

#include <cstdint>
#include <span>
#include <string>

constexpr uint8_t IMAGE_FILL = 0xFF;
// The largest memory an image is for, the flash; the run sequence holds the
// two to one size.
constexpr uint16_t IMAGE_MAX_SIZE = 1024;

// What a file gives for one memory, by address: the bytes it holds, and which
// they are. Every other byte is IMAGE_FILL and not held.
struct image_map {
    uint8_t bytes[IMAGE_MAX_SIZE];
    bool held[IMAGE_MAX_SIZE];
};

enum image_status {
    IMAGE_OK = 0,
    IMAGE_CANT_OPEN = 1,
    IMAGE_CANT_READ = 2,
};

// Loads `file_name` for a memory of `region_size` bytes into `map`: an Intel
// HEX file at its own addresses, any other file as a raw image whose first
// `num` bytes (or fewer, when it is shorter) go to adr0 on. Anything but a
// regular file cannot be opened (refused at once, never waited for). A file
// that cannot be used gives its status and `reason`, and `map` is then not to
// be used.
image_status image_load(const char* file_name, uint16_t region_size, uint16_t adr0, uint16_t num,
                        image_map& map, std::string& reason);

// Makes `file_name` ready to take the save that follows, before the chip is
// touched: refused, with `reason`, is one of the run's own files (its chip
// file), a file the user may not write, a FIFO no process reads, a folder
// or one in which no complete new file can be made beside the old one.
// 0: ready. 1: not, and nothing was changed.
int image_save_open(const char* file_name, std::string& reason);

// Writes `buffer`, the memory from adr0 on, as the file's whole contents: as
// Intel HEX records when the name ends in .hex, .ihx or .ihex (any case),
// else as raw bytes. The output is the one image_save_open made ready for
// this name, else it is made ready now. A regular file (also behind symbolic
// links) is replaced only when the new one is complete and on the disk,
// keeping its mode, owner and group as far as the file system lets it;
// anything else (/dev/null, a FIFO with a reader) is written directly. 0:
// saved. 1: not, and `reason` says why; a regular file is then as it was.
int image_save(std::span<const uint8_t> buffer, uint16_t adr0, const char* file_name,
               std::string& reason);

// One memory of the AT90S1200 loaded from a file, as the write and verify
// commands load it, or read by one format's reader: the memory whose size is
// `region_size`.
#pragma once

#include <cstdio>
#include <string>

#include "device/memory.hpp"
#include "image/image.hpp"
#include "image/placing.hpp"

inline image_memory memory_of_size(uint16_t region_size)
{
    return region_size == EEPROM_SIZE ? IMAGE_EEPROM : IMAGE_FLASH;
}

inline image_status load_memory(const std::string& path, uint16_t region_size, uint16_t adr0,
                                uint16_t num, image_map& map, std::string& reason)
{
    std::string note;
    const image_request request = {{FLASH_SIZE, EEPROM_SIZE}, memory_of_size(region_size), adr0, num};
    return image_load(path.c_str(), request, map, reason, note);
}

using image_reader_fn = int (*)(std::FILE* file, image_placing& placing, std::string& reason);

// The file at `path` as `reader` reads it, `map` the memory whose size is
// `region_size`; 0 or 1 as the reader gives it.
inline int read_memory(image_reader_fn reader, const std::string& path, uint16_t region_size,
                       image_contents& contents, image_map& map, std::string& reason)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const image_request request = {{FLASH_SIZE, EEPROM_SIZE}, memory_of_size(region_size), 0, 0};
    image_placing placing;
    placing_begin(placing, request, contents, IMAGE_INTEL_HEX);
    const int result = reader(file, placing, reason);
    std::fclose(file);
    map = contents.memory[request.memory];
    return result;
}

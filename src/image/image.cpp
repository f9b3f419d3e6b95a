// Files are opened in binary mode so that every byte value, 0x0D, 0x0A and
// 0x1A included, passes unchanged. Only a regular file is an image: a FIFO
// or a device would keep the run waiting in programming mode. A saved file
// replaces the old one only once it is complete, and its output is made
// ready before the chip is touched. A file that starts with ':'
// is tried as Intel HEX first; only one that parses throughout is taken as
// such, so a raw image that happens to start with 0x3A still loads as before.
#include "image/image.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "image/intel_hex.hpp"
#include "pc/files.hpp"
#include "pc/outputs.hpp"

namespace {

// The names a read file is saved as Intel HEX under.
const char* const HEX_NAMES[] = {".hex", ".ihx", ".ihex"};

bool named_as_hex(const char* file_name)
{
    return std::any_of(std::begin(HEX_NAMES), std::end(HEX_NAMES),
                       [&](const char* extension) { return name_ends_with(file_name, extension); });
}

// Names a user gives only to Intel HEX (an EEPROM image's .eep besides the
// others): one that does not parse is refused rather than written to the chip
// as text.
bool named_only_hex(const char* file_name)
{
    return named_as_hex(file_name) || name_ends_with(file_name, ".eep");
}

std::string system_reason(int error) { return std::strerror(error); }

// The output image_save_open made ready, and for which name.
output_file save_output;
std::string save_name;
bool save_ready = false;

std::FILE* open_for_reading(const char* file_name, std::string& reason)
{
    std::FILE* file = nullptr;
    const int error = file_open_regular(file_name, file);
    if (error == FILE_NOT_REGULAR) {
        std::error_code ignored;
        reason = std::filesystem::is_directory(file_name, ignored) ? system_reason(EISDIR)
                                                                   : "not a regular file";
    } else if (error != 0) {
        reason = system_reason(error);
    }
    return file;
}

// The file's whole length with the position left at its start; -1 when it
// has none.
long file_length(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long length = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return length;
}

image_status read_raw(std::FILE* file, uint16_t adr0, uint16_t num, image_map& map,
                      std::string& reason)
{
    const long length = file_length(file);
    if (length < 0) {
        reason = "its length cannot be told: " + system_reason(errno);
        return IMAGE_CANT_OPEN;
    }
    const long n = std::min<long>(length, num);
    for (long i = 0; i < n; ++i) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            reason = std::ferror(file) ? system_reason(errno)
                                       : "it ended after " + std::to_string(i) + " of its " +
                                             std::to_string(length) + " bytes";
            return IMAGE_CANT_READ;
        }
        map.bytes[adr0 + i] = static_cast<uint8_t>(c);
        map.held[adr0 + i] = true;
    }
    return IMAGE_OK;
}

image_status read_image(std::FILE* file, const char* file_name, uint16_t region_size,
                        uint16_t adr0, uint16_t num, image_map& map, std::string& reason)
{
    const int first = std::fgetc(file);
    if (first == ':') {
        std::rewind(file);
        const hex_result hex = hex_read(file, region_size, map, reason);
        if (hex == HEX_OK)
            return IMAGE_OK;
        if (hex == HEX_REFUSED || named_only_hex(file_name))
            return IMAGE_CANT_READ;
    }
    if (first == EOF && std::ferror(file)) {
        reason = system_reason(errno);
        return IMAGE_CANT_READ;
    }
    return read_raw(file, adr0, num, map, reason);
}

}  // namespace

image_status image_load(const char* file_name, uint16_t region_size, uint16_t adr0, uint16_t num,
                        image_map& map, std::string& reason)
{
    std::FILE* file = open_for_reading(file_name, reason);
    if (file == nullptr)
        return IMAGE_CANT_OPEN;
    std::fill(std::begin(map.bytes), std::end(map.bytes), IMAGE_FILL);
    std::fill(std::begin(map.held), std::end(map.held), false);
    const image_status status = read_image(file, file_name, region_size, adr0, num, map, reason);
    std::fclose(file);
    return status;
}

int image_save_open(const char* file_name, std::string& reason)
{
    save_ready = output_open_whole(file_name, save_output, reason) == 0;
    save_name = file_name;
    return save_ready ? 0 : 1;
}

int image_save(std::span<const uint8_t> buffer, uint16_t adr0, const char* file_name,
               std::string& reason)
{
    if ((!save_ready || save_name != file_name) && image_save_open(file_name, reason) != 0)
        return 1;
    save_ready = false;
    const std::string bytes = named_as_hex(file_name)
                                  ? hex_format(buffer, adr0)
                                  : std::string(buffer.begin(), buffer.end());
    return output_write_whole(save_output,
                              {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                              reason);
}

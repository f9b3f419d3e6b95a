// Files are opened in binary mode so that every byte value, 0x0D, 0x0A and
// 0x1A included, passes unchanged. Only a regular file is an image: a FIFO
// or a device would keep the run waiting in programming mode. A saved file
// replaces the old one only once it is complete.
#include "image/image.hpp"

#include <cstdio>

#include "cli/command_table.hpp"
#include "pc/files.hpp"

namespace {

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

int read_bytes(std::FILE* file, uint8_t* buffer, long n)
{
    for (long i = 0; i < n; ++i) {
        const int c = std::fgetc(file);
        if (c == EOF)
            return 2;
        buffer[i] = static_cast<uint8_t>(c);
    }
    return 0;
}

}  // namespace

int image_load(uint8_t* buffer, int16_t count, const char* file_name)
{
    std::FILE* file = nullptr;
    if (file_open_regular(file_name, file) != 0)
        return 1;
    const long length = file_length(file);
    if (length < 0) {
        std::fclose(file);
        return 1;
    }
    const long n = length < count ? length : count;
    const int status = read_bytes(file, buffer, n);
    std::fclose(file);
    if (status != 0)
        return status;
    if (n < cmd_request.num)
        cmd_request.num = static_cast<uint16_t>(n);
    for (long i = n; i < count; ++i)
        buffer[i] = IMAGE_FILL;
    return 0;
}

int image_save(const uint8_t* buffer, int16_t count, const char* file_name)
{
    const size_t size = count > 0 ? static_cast<size_t>(count) : 0;
    return file_write_whole(file_name, buffer, size) == 0 ? 0 : 1;
}

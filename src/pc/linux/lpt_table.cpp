// Each source is read as far as it goes: a missing or unreadable file is a
// source without entries, never an error, so `?` works without privileges.
#include "pc/linux/lpt_table.hpp"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "pc/linux/kernel_files.hpp"

namespace {

constexpr off_t BIOS_LPT_TABLE = 0x408;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

bool parse_base_addr(const std::string& text, uint16_t& base)
{
    size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    uint32_t value = 0;
    const size_t first_digit = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        if (value > 0xFFFF)
            return false;
    }
    if (i == first_digit || (i < text.size() && !is_blank(text[i])))
        return false;
    base = static_cast<uint16_t>(value);
    return true;
}

lpt_table parse_bios_area(const uint8_t (&bytes)[BIOS_LPT_BYTES])
{
    lpt_table table{};
    for (unsigned n = 0; n < BIOS_LPT_BYTES / 2; ++n)
        table[n] = static_cast<uint16_t>(bytes[2 * n] | bytes[2 * n + 1] << 8);
    return table;
}

bool parport_base(const std::string& root, unsigned n, uint16_t& base)
{
    const std::filesystem::path file = std::filesystem::path(root) / "proc/sys/dev/parport" /
                                       ("parport" + std::to_string(n)) / "base-addr";
    return parse_base_addr(kernel_text(file), base);
}

lpt_table bios_lpt_table(const std::string& root)
{
    const int fd = open((std::filesystem::path(root) / "dev/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    uint8_t bytes[BIOS_LPT_BYTES];
    const bool whole = pread(fd, bytes, sizeof bytes, BIOS_LPT_TABLE) == sizeof bytes;
    close(fd);
    return whole ? parse_bios_area(bytes) : lpt_table{};
}

lpt_table lpt_table_read(const std::string& root)
{
    lpt_table table{};
    bool any = false;
    for (unsigned n = 0; n < table.size(); ++n)
        any = parport_base(root, n, table[n]) || any;
    return any ? table : bios_lpt_table(root);
}

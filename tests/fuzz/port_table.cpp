// Fuzz target: the Linux PC's port table, read from the kernel's parport
// base-addr files or else from the BIOS data area: each reader alone, and
// the whole table from a file tree made of the input. Checked against what
// each source's format allows. Input: one byte choosing the case, then its
// bytes (for the whole table: up to four base-addr texts and the BIOS area's
// six bytes, separated by NUL bytes; an empty text stands for no file).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pc/linux/lpt_table.hpp"
#include "scratch_dir.hpp"
#include "support/files.hpp"

namespace {

constexpr size_t BIOS_TABLE_AT = 0x408;
constexpr std::string_view BLANKS = " \t\n";

[[noreturn]] void finding(const char* what, const std::string& text)
{
    std::fprintf(stderr, "finding: %s, text \"%s\"\n", what, text.c_str());
    std::abort();
}

// The file's first field, after any blanks: a decimal number from 0 to
// 65535 (leading zeros allowed) that ends at a blank or at the end.
bool model_base_addr(const std::string& text, uint16_t& base)
{
    const size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string::npos)
        return false;
    size_t end = text.find_first_not_of("0123456789", first);
    end = end == std::string::npos ? text.size() : end;
    if (end == first || (end < text.size() && BLANKS.find(text[end]) == std::string::npos))
        return false;
    const std::string digits = text.substr(first, end - first);
    const size_t nonzero = digits.find_first_not_of('0');
    const std::string significant = nonzero == std::string::npos ? "0" : digits.substr(nonzero);
    if (significant.size() > 5 || std::stoul(significant) > 0xFFFF)
        return false;
    base = static_cast<uint16_t>(std::stoul(significant));
    return true;
}

void check_base_addr(const std::string& text)
{
    uint16_t base = 0x1234;
    uint16_t expected = 0x1234;
    const bool taken = parse_base_addr(text, base);
    if (taken != model_base_addr(text, expected))
        finding("parse_base_addr takes what the format refuses, or the reverse", text);
    if (base != expected)
        finding(taken ? "parse_base_addr read another number" : "a refusal changed the base", text);
}

lpt_table model_bios_area(const uint8_t* bytes)
{
    lpt_table table{};
    for (unsigned n = 0; n < 3; ++n)
        table[n] = static_cast<uint16_t>(bytes[2 * n] + 256 * bytes[2 * n + 1]);
    return table;
}

void check_bios_area(const std::string& input)
{
    uint8_t bytes[BIOS_LPT_BYTES] = {};
    std::memcpy(bytes, input.data(), std::min(input.size(), sizeof bytes));
    if (parse_bios_area(bytes) != model_bios_area(bytes))
        finding("parse_bios_area read other words", input);
}

std::vector<std::string> fields_of(const std::string& input)
{
    std::vector<std::string> fields(1);
    for (char c : input)
        if (c != '\0')
            fields.back().push_back(c);
        else if (fields.size() < 5)
            fields.emplace_back();
    fields.resize(5);
    return fields;
}

// The parport files where any gives a base; else the BIOS area, whose file
// here holds the table at its real offset when six bytes were given.
void check_table(const std::string& input)
{
    const std::filesystem::path root = fuzz_scratch_dir() / "root";
    std::filesystem::remove_all(root);
    const std::vector<std::string> fields = fields_of(input);
    lpt_table expected{};
    bool any = false;
    for (unsigned n = 0; n < 4; ++n) {
        const std::string parport = "parport" + std::to_string(n);
        if (!fields[n].empty())
            write_text_making_folders(root / "proc/sys/dev/parport" / parport / "base-addr",
                                      fields[n]);
        any = model_base_addr(fields[n], expected[n]) || any;
    }
    const std::string& bios = fields[4];
    write_text_making_folders(root / "dev/mem", std::string(BIOS_TABLE_AT, '\0') + bios);
    if (!any)
        expected = bios.size() >= 6 ? model_bios_area(reinterpret_cast<const uint8_t*>(bios.data()))
                                    : lpt_table{};
    if (lpt_table_read(root.string()) != expected)
        finding("lpt_table_read gave another table", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0:
        check_base_addr(input);
        break;
    case 1:
        check_bios_area(input);
        break;
    default:
        check_table(input);
        break;
    }
    return 0;
}

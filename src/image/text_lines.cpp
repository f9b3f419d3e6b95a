// Lines end in LF, CR LF or a lone CR (old Mac editors); a line end is
// counted once whichever it is, so line numbers match what an editor shows.
#include "image/text_lines.hpp"

#include <cerrno>
#include <cstring>

#include "pc/text.hpp"

namespace {

constexpr char UTF8_BOM[] = "\xEF\xBB\xBF";

// A hexadecimal digit's value, -1 for any other byte.
int digit(char c)
{
    const int value = digit_value(c);
    return value < 16 ? value : -1;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

void trim(std::string& line)
{
    size_t end = line.size();
    while (end > 0 && blank(line[end - 1]))
        --end;
    size_t start = 0;
    while (start < end && blank(line[start]))
        ++start;
    line = line.substr(start, end - start);
}

}  // namespace

bool next_text_line(text_lines& lines, std::string& line)
{
    line.clear();
    int c = std::fgetc(lines.file);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n' && c != '\r'; c = std::fgetc(lines.file))
        if (line.size() <= TEXT_LINE_LIMIT)
            line.push_back(static_cast<char>(c));
    if (c == '\r') {
        const int next = std::fgetc(lines.file);
        if (next != '\n' && next != EOF)
            std::ungetc(next, lines.file);
    }
    if (++lines.number == 1 && line.compare(0, 3, UTF8_BOM) == 0)
        line.erase(0, 3);
    trim(line);
    return true;
}

std::string first_text_line(std::FILE* file, unsigned& number)
{
    std::rewind(file);
    text_lines lines{file};
    std::string line;
    while (next_text_line(lines, line) && line.empty()) {
    }
    number = lines.number;
    return line;
}

int read_record_lines(std::FILE* file, take_record_fn take, void* reading, const bool& ended,
                      const char* end_name, const image_placing& placing, std::string& reason)
{
    std::rewind(file);
    text_lines lines{file};
    std::string line;
    while (next_text_line(lines, line)) {
        std::string why;
        if (line.empty())
            continue;
        if (ended)
            why = std::string("text after the ") + end_name;
        else if (take(line, lines.number, reading, why))
            continue;
        reason = at_line(lines.number) + ": " + why;
        return 1;
    }
    if (std::ferror(file)) {
        reason = std::strerror(errno);
        return 1;
    }
    if (!ended) {
        reason = std::string("no ") + end_name;
        return 1;
    }
    reason = placing.refusal;
    return reason.empty() ? 0 : 1;
}

bool all_hex_digits(std::string_view digits)
{
    for (const char c : digits)
        if (digit(c) < 0)
            return false;
    return !digits.empty();
}

bool parse_hex_bytes(std::string_view digits, uint8_t* out, size_t& count, std::string& why)
{
    count = 0;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = digit(digits[i]);
        const int low = i + 1 < digits.size() ? digit(digits[i + 1]) : 0;
        if (high < 0 || low < 0) {
            why = shown_char(digits[high < 0 ? i : i + 1]) + " is not a hexadecimal digit";
            return false;
        }
        if (i + 1 == digits.size()) {
            why = "an odd number of digits";
            return false;
        }
        out[count++] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

std::string hex_byte(unsigned value) { return hex_text(value & 0xFF, 2); }

std::string shown_char(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F)
        return "byte 0x" + hex_byte(byte);
    return std::string("'") + c + "'";
}

std::string at_line(unsigned line) { return "line " + std::to_string(line); }

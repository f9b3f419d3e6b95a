// Intel HEX records: ':', then the byte count, the 16-bit address, the record
// type, the data and a checksum that makes all their bytes sum to 0, each
// byte in two hexadecimal digits. Type 00 is data, 01 the end of the file,
// 02 and 04 set the upper address bits (segment: value * 16; linear:
// value << 16), 03 and 05 give a start address, which a programmer has no use
// for. The file is read one line at a time, so a large one costs no memory.
#include "image/intel_hex.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "pc/text.hpp"

namespace {

enum record_type : uint8_t {
    RECORD_DATA = 0x00,
    RECORD_END = 0x01,
    RECORD_SEGMENT = 0x02,
    RECORD_START_SEGMENT = 0x03,
    RECORD_LINEAR = 0x04,
    RECORD_START_LINEAR = 0x05,
};

// ':' and 5 + 255 bytes in two digits each.
constexpr size_t LONGEST_RECORD = 1 + 2 * 260;
constexpr unsigned RECORD_BYTES = 16;

struct record {
    uint8_t count;
    uint16_t offset;
    uint8_t type;
    uint8_t data[255];
};

// Where the reading stands: the upper address bits so far, and the first
// reason to refuse a file that is otherwise Intel HEX.
struct hex_reading {
    uint16_t region_size = 0;
    uint32_t base = 0;
    bool segmented = false;
    bool ended = false;
    std::string refusal;
    image_map map;
};

// The low byte of `value`: a checksum's sum wraps at 0x100.
std::string hex_byte(unsigned value) { return hex_text(value & 0xFF, 2); }

std::string hex_address(uint32_t address) { return "0x" + hex_text(address, address > 0xFFFF ? 8 : 4); }

std::string at_line(unsigned line) { return "line " + std::to_string(line) + ": "; }

// A hexadecimal digit's value, -1 for any other byte.
int digit(char c)
{
    const int value = digit_value(c);
    return value < 16 ? value : -1;
}

std::string shown(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F)
        return "byte 0x" + hex_byte(byte);
    return std::string("'") + c + "'";
}

// One line's text, not empty and without its line end, as a record whose checksum holds.
bool parse_record(std::string_view text, record& r, std::string& why)
{
    if (text[0] != ':') {
        why = shown(text[0]) + " where a record starts with ':'";
        return false;
    }
    if (text.size() > LONGEST_RECORD) {
        why = "longer than any record";
        return false;
    }
    uint8_t bytes[260];
    size_t n = 0;
    for (size_t i = 1; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = i + 1 < text.size() ? digit(text[i + 1]) : 0;
        if (high < 0 || low < 0) {
            why = shown(text[high < 0 ? i : i + 1]) + " is not a hexadecimal digit";
            return false;
        }
        if (i + 1 == text.size()) {
            why = "an odd number of digits";
            return false;
        }
        bytes[n++] = static_cast<uint8_t>(high * 16 + low);
    }
    if (n < 5 || n != 5u + bytes[0]) {
        why = n < 5 ? "too short for a record"
                    : "byte count " + std::to_string(bytes[0]) + " but " +
                          std::to_string(n - 5) + " data bytes";
        return false;
    }
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += bytes[i];
    if ((sum & 0xFF) != 0) {
        why = "checksum 0x" + hex_byte(bytes[n - 1]) + ", the record needs 0x" +
              hex_byte(bytes[n - 1] - sum);
        return false;
    }
    r.count = bytes[0];
    r.offset = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
    r.type = bytes[3];
    std::memcpy(r.data, bytes + 4, r.count);
    return true;
}

bool check_length(const record& r, uint8_t length, std::string& why)
{
    if (r.count == length)
        return true;
    why = "a type 0" + std::to_string(r.type) + " record holds " + std::to_string(length) +
          " data bytes, not " + std::to_string(r.count);
    return false;
}

void take_data(const record& r, unsigned line, hex_reading& reading)
{
    for (unsigned i = 0; i < r.count && reading.refusal.empty(); ++i) {
        // A segment address wraps within its 64 KiB; a linear one runs on.
        const uint32_t offset = reading.segmented ? (r.offset + i) & 0xFFFF : r.offset + i;
        const uint32_t address = reading.base + offset;
        image_map& map = reading.map;
        if (address >= reading.region_size) {
            reading.refusal = at_line(line) + "data at " + hex_address(address) +
                              ", beyond the memory's last address " +
                              hex_address(reading.region_size - 1u);
        } else if (map.held[address] && map.bytes[address] != r.data[i]) {
            reading.refusal = at_line(line) + "address " + hex_address(address) +
                              " given twice, 0x" + hex_byte(map.bytes[address]) + " and 0x" +
                              hex_byte(r.data[i]);
        } else {
            map.bytes[address] = r.data[i];
            map.held[address] = true;
        }
    }
}

bool take_record(const record& r, unsigned line, hex_reading& reading, std::string& why)
{
    switch (r.type) {
    case RECORD_DATA:
        take_data(r, line, reading);
        return true;
    case RECORD_END:
        reading.ended = true;
        return check_length(r, 0, why);
    case RECORD_SEGMENT:
    case RECORD_LINEAR:
        if (!check_length(r, 2, why))
            return false;
        reading.segmented = r.type == RECORD_SEGMENT;
        reading.base = static_cast<uint32_t>(r.data[0] << 8 | r.data[1]) << (reading.segmented ? 4 : 16);
        return true;
    case RECORD_START_SEGMENT:
    case RECORD_START_LINEAR:
        return check_length(r, 4, why);
    default:
        why = "unknown record type 0x" + hex_byte(r.type);
        return false;
    }
}

// The next line without its LF or CR LF; false at the end of the file. A line
// too long for any record is cut there, which no record then matches.
bool next_line(std::FILE* file, std::string& line)
{
    line.clear();
    int c = std::fgetc(file);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = std::fgetc(file))
        if (line.size() <= LONGEST_RECORD + 1)
            line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

}  // namespace

hex_result hex_read(std::FILE* file, uint16_t region_size, image_map& map, std::string& reason)
{
    hex_reading reading;
    reading.region_size = region_size;
    reading.map = map;
    std::string line;
    record r{};
    for (unsigned number = 1; next_line(file, line); ++number) {
        std::string why;
        if (line.empty())
            continue;
        if (reading.ended)
            why = "text after the end-of-file record";
        else if (parse_record(line, r, why) && take_record(r, number, reading, why))
            continue;
        reason = at_line(number) + why;
        return HEX_NOT_HEX;
    }
    if (std::ferror(file)) {
        reason = std::strerror(errno);
        return HEX_REFUSED;
    }
    if (!reading.ended) {
        reason = "no end-of-file record";
        return HEX_NOT_HEX;
    }
    if (!reading.refusal.empty()) {
        reason = reading.refusal;
        return HEX_REFUSED;
    }
    map = reading.map;
    return HEX_OK;
}

std::string hex_format(std::span<const uint8_t> bytes, uint16_t adr0)
{
    std::string text;
    const auto put_record = [&](uint8_t type, uint16_t offset, std::span<const uint8_t> data) {
        const auto count = static_cast<unsigned>(data.size());
        unsigned sum = count + (offset >> 8) + (offset & 0xFF) + type;
        text += ':' + hex_byte(count) + hex_byte(offset >> 8) + hex_byte(offset) + hex_byte(type);
        for (const uint8_t byte : data) {
            text += hex_byte(byte);
            sum += byte;
        }
        text += hex_byte(0x100 - (sum & 0xFF)) + "\r\n";
    };
    uint32_t upper = 0;
    for (size_t done = 0; done < bytes.size();) {
        const auto address = static_cast<uint32_t>(adr0 + done);
        if (address >> 16 != upper) {
            upper = address >> 16;
            const uint8_t value[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
            put_record(RECORD_LINEAR, 0, value);
        }
        // A record does not run over a 64 KiB boundary.
        size_t count = std::min<size_t>(bytes.size() - done, RECORD_BYTES);
        if ((address & 0xFFFF) + count > 0x10000)
            count = 0x10000 - (address & 0xFFFF);
        put_record(RECORD_DATA, static_cast<uint16_t>(address), bytes.subspan(done, count));
        done += count;
    }
    put_record(RECORD_END, 0, {});
    return text;
}

bool name_ends_with(const char* file_name, const char* extension)
{
    const size_t length = std::strlen(file_name);
    const size_t tail = std::strlen(extension);
    if (length < tail)
        return false;
    for (size_t i = 0; i < tail; ++i) {
        char c = file_name[length - tail + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i])
            return false;
    }
    return true;
}

// A serial number is written as the firmware reads it: binary in either byte
// order, decimal digits in ASCII, or packed BCD, most significant digit first.
#include "cli/batch_options.hpp"

#include "cli/command_table.hpp"

namespace {

constexpr unsigned BINARY_BYTES = 8;
constexpr unsigned ASCII_BYTES = 19;
constexpr unsigned BCD_BYTES = 9;

std::vector<std::string> fields_of(const std::string& value)
{
    std::vector<std::string> fields(1);
    for (char c : value) {
        if (c == ':')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

bool whole_unsigned(const std::string& text, uint64_t& value)
{
    int32_t number = 0;
    if (!whole_number(text.c_str(), number) || number < 0)
        return false;
    value = static_cast<uint64_t>(number);
    return true;
}

bool format_of(const std::string& word, serial_format& format)
{
    const struct {
        const char* word;
        serial_format format;
    } formats[] = {{"le", SERIAL_LE}, {"be", SERIAL_BE}, {"ascii", SERIAL_ASCII}, {"bcd", SERIAL_BCD}};
    for (const auto& row : formats)
        if (word == row.word) {
            format = row.format;
            return true;
        }
    return false;
}

unsigned most_bytes(serial_format format)
{
    return format == SERIAL_ASCII ? ASCII_BYTES : format == SERIAL_BCD ? BCD_BYTES : BINARY_BYTES;
}

// The memory, address and byte count, then an optional format, START and STEP.
std::string parse_serial(const std::vector<std::string>& fields, serial_spec& spec)
{
    if (fields.size() < 3 || fields.size() > 6)
        return "it is eeprom|flash:ADDR:BYTES[:le|be|ascii|bcd][:START[:STEP]]";
    if (fields[0] != "eeprom" && fields[0] != "flash")
        return "'" + fields[0] + "' is neither eeprom nor flash";
    spec.eeprom = fields[0] == "eeprom";
    uint64_t number = 0;
    if (!whole_unsigned(fields[1], number))
        return "the address '" + fields[1] + "' is no number";
    spec.address = static_cast<uint32_t>(number);
    if (!whole_unsigned(fields[2], number) || number == 0)
        return "the byte count '" + fields[2] + "' is no number from 1";
    spec.bytes = static_cast<unsigned>(number);
    size_t next = 3;
    if (next < fields.size() && format_of(fields[next], spec.format))
        ++next;
    if (spec.bytes > most_bytes(spec.format))
        return "at most " + std::to_string(most_bytes(spec.format)) + " bytes in this format";
    for (uint64_t* target : {&spec.start, &spec.step}) {
        if (next == fields.size())
            break;
        if (!whole_unsigned(fields[next], *target))
            return "'" + fields[next] + "' is no number from 0";
        ++next;
    }
    if (next != fields.size())
        return "'" + fields[next] + "' is one field too many";
    if (spec.step == 0)
        return "its STEP is 0: every chip would get the same number";
    if (spec.start > serial_largest(spec))
        return "its START does not fit in " + std::to_string(spec.bytes) + " bytes";
    return {};
}

}  // namespace

int option_count(batch_options_record& options, const std::string& value, std::string& error)
{
    if (whole_unsigned(value, options.count) && options.count > 0)
        return 0;
    error = "--count: '" + value + "' is no number of chips from 1";
    return 1;
}

int option_log(batch_options_record& options, const std::string& value, std::string& error)
{
    if (!value.empty()) {
        options.log = value;
        return 0;
    }
    error = "--batch-log: the file name is empty";
    return 1;
}

int option_serial(batch_options_record& options, const std::string& value, std::string& error)
{
    serial_spec spec;
    const std::string problem = parse_serial(fields_of(value), spec);
    if (!problem.empty()) {
        error = "--serial: '" + value + "': " + problem;
        return 1;
    }
    spec.given = true;
    options.serial = spec;
    return 0;
}

int option_serial_burn(batch_options_record& options, const std::string&, std::string&)
{
    options.serial_burn = true;
    return 0;
}

uint64_t serial_largest(const serial_spec& spec)
{
    const uint64_t base = spec.format == SERIAL_ASCII ? 10 : spec.format == SERIAL_BCD ? 100 : 256;
    uint64_t largest = 1;
    for (unsigned i = 0; i < spec.bytes; ++i) {
        if (largest > UINT64_MAX / base)
            return UINT64_MAX;
        largest *= base;
    }
    return largest - 1;
}

std::vector<uint8_t> serial_bytes(const serial_spec& spec, uint64_t number)
{
    std::vector<uint8_t> out(spec.bytes);
    for (unsigned i = 0; i < spec.bytes; ++i) {
        const unsigned at = spec.format == SERIAL_LE ? i : spec.bytes - 1 - i;
        if (spec.format == SERIAL_ASCII) {
            out[at] = static_cast<uint8_t>('0' + number % 10);
            number /= 10;
        } else if (spec.format == SERIAL_BCD) {
            out[at] = static_cast<uint8_t>(number % 10 | (number / 10 % 10) << 4);
            number /= 100;
        } else {
            out[at] = static_cast<uint8_t>(number);
            number >>= 8;
        }
    }
    return out;
}

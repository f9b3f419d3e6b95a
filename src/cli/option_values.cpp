// The values the shared options take: a byte, a list of fuse bytes,
// microseconds of SCK delay, volts of supply, a file name; each parser puts
// what it read where the options keep it, or says what is wrong.
#include "cli/option_values.hpp"

#include "cli/command_table.hpp"
#include "cli/options.hpp"

namespace {

// A byte value of `option`, 0 to 0xFF in any of the number forms.
bool option_byte(const std::string& text, uint8_t& byte)
{
    int32_t value = 0;
    if (!whole_number(text.c_str(), value) || value < 0 || value > 0xFF)
        return false;
    byte = static_cast<uint8_t>(value);
    return true;
}

// The highest supply any part is specified for; the lowest is the part's.
constexpr int32_t SUPPLY_MAX_MV = 6000;

// True when the whole of `text` is volts with up to three decimals.
bool parse_millivolts(const char* text, int32_t& millivolts)
{
    constexpr int MAX_DIGITS = 2;  // of whole volts
    constexpr int MAX_DECIMALS = 3;
    int32_t value = 0;
    int digits = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9' && digits < MAX_DIGITS; ++p, ++digits)
        value = value * 10 + (*p - '0');
    if (digits == 0)
        return false;
    int decimals = 0;
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9' && decimals < MAX_DECIMALS; ++p, ++decimals)
            value = value * 10 + (*p - '0');
        if (decimals == 0)
            return false;
    }
    if (*p != '\0')
        return false;
    for (; decimals < MAX_DECIMALS; ++decimals)
        value *= 10;
    millivolts = value;
    return true;
}

}  // namespace

// LOW[,HIGH[,EXT]]: a field left empty names no byte (",0xD7" the high one).
int option_fuses(shared_options_record& options, const std::string& value, std::string& error)
{
    size_t start = 0;
    for (unsigned i = 0; i < PART_MAX_FUSE_BYTES; ++i) {
        const size_t comma = value.find(',', start);
        const std::string field = value.substr(start, comma == std::string::npos ? comma : comma - start);
        options.fuses_given[i] = !field.empty();
        if (!field.empty() && !option_byte(field, options.fuses[i])) {
            error = "--fuses: '" + field + "' is no fuse byte (0 to 0xFF); LOW[,HIGH[,EXT]]";
            return 1;
        }
        if (comma == std::string::npos)
            return 0;
        start = comma + 1;
    }
    error = "--fuses: '" + value + "' names more than three fuse bytes; LOW[,HIGH[,EXT]]";
    return 1;
}

int option_lock(shared_options_record& options, const std::string& value, std::string& error)
{
    options.lock_given = option_byte(value, options.lock);
    if (!options.lock_given)
        error = "--lock: '" + value + "' is no lock byte (0 to 0xFF)";
    return options.lock_given ? 0 : 1;
}

constexpr int32_t SCK_DELAY_MAX_US = 1000000;

int option_sck_delay(shared_options_record& options, const std::string& value, std::string& error)
{
    options.sck_delay_auto = value == "auto";
    if (options.sck_delay_auto)
        return 0;
    int32_t us = 0;
    if (!whole_number(value.c_str(), us) || us < 0 || us > SCK_DELAY_MAX_US) {
        error = "--sck-delay: '" + value +
                "' is neither auto nor a number of microseconds from 0 to 1000000";
        return 1;
    }
    options.sck_delay_us = static_cast<uint32_t>(us);
    return 0;
}

int option_supply(const char* option, const std::string& value, uint32_t least_mv, uint32_t& millivolts,
                  std::string& error)
{
    int32_t mv = 0;
    if (!parse_millivolts(value.c_str(), mv) || mv < static_cast<int32_t>(least_mv) || mv > SUPPLY_MAX_MV) {
        error = std::string(option) + ": '" + value + "' is not a voltage from " + std::to_string(least_mv / 1000) +
                "." + std::to_string(least_mv / 100 % 10) + " to 6.0";
        return 1;
    }
    millivolts = static_cast<uint32_t>(mv);
    return 0;
}

int option_file(const char* option, const std::string& value, std::string& path,
                std::string& error)
{
    if (value.empty()) {
        error = std::string(option) + ": the file name is empty";
        return 1;
    }
    path = value;
    return 0;
}

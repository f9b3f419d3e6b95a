// Each setting is applied through the option it stands for, so that a value
// means in the file and in the environment what it means on the command
// line and is refused by the same rules. A setting whose option this
// program lacks (the cable, before the program has a --cable) is kept as
// given and shown. A process whose effective user is not its real one (a
// set-user-ID copy) reads no config file: it would read it with another
// user's rights and could show what it holds.
#include "cli/settings.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unistd.h>

#include "cli/command_table.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "pc/files.hpp"

namespace {

struct setting_row {
    const char* key;       // in the config file
    const char* variable;  // in the environment
    const char* option;    // the option it stands for; nullptr: the port word
    const char* fallback;  // shown when nothing sets it
};

constexpr setting_row SETTINGS[] = {
    {"port", "LPT1200_PORT", nullptr, "*"},
    {"part", "LPT1200_PART", "--part", "at90s1200"},
    {"cable", "LPT1200_CABLE", "--cable", "default"},
    {"sck-delay", "LPT1200_SCK_DELAY", "--sck-delay", "0"},
};
constexpr size_t SETTING_COUNT = std::size(SETTINGS);

// A file larger than this is no config file.
constexpr size_t CONFIG_MAX_BYTES = 65536;

struct setting_value {
    std::string value;
    std::string source;  // empty: the default
};

setting_value values[SETTING_COUNT];
std::string config_path;
bool config_found = false;
bool config_skipped = false;  // a set-user-ID run
bool option_missing[SETTING_COUNT] = {};  // the program has no option for it
std::string port_word;  // the port word a run may take, as a word it may change

std::string config_file_path()
{
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (config_home != nullptr && config_home[0] == '/')
        return std::string(config_home) + "/lpt1200/config";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.config/lpt1200/config";
    return "";
}

const setting_row* setting_named(const std::string& key)
{
    for (const setting_row& row : SETTINGS)
        if (key == row.key)
            return &row;
    return nullptr;
}

size_t index_of(const setting_row& row) { return static_cast<size_t>(&row - SETTINGS); }

std::string trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos)
        return "";
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// "*", an LPT number or an I/O address, as the port word gives them.
bool port_value(const std::string& value)
{
    if (value == "*" || (value.size() == 1 && value[0] >= '1' && value[0] <= '4'))
        return true;
    int32_t address = 0;
    return value.rfind("0x", 0) == 0 && whole_number(value.c_str(), address) && address > 0 &&
           address <= 0xFFFF;
}

// The option's own reason without its name in front, which the setting's
// place stands for.
std::string without_option(const std::string& reason, const char* option)
{
    const std::string head = std::string(option) + ": ";
    return reason.rfind(head, 0) == 0 ? reason.substr(head.size()) : reason;
}

// The row of the setting's option, the program's own or a shared one;
// nullptr when the program has no such option.
const option_row* option_of(std::span<const option_row> own, const setting_row& row)
{
    if (row.option == nullptr)
        return nullptr;
    const option_row* option = option_find(own, row.option);
    return option != nullptr ? option : option_find(shared_option_rows, row.option);
}

int apply(std::span<const option_row> own, shared_options_record& options, const setting_row& row,
          const std::string& value, const std::string& source, std::string& error)
{
    // A variable names its setting; a line of the file is named by its key.
    const bool variable = source.rfind(row.variable, 0) == 0;
    const auto refuse = [&](const std::string& why) {
        error = source + ": " + (variable ? "" : std::string(row.key) + ": ") + why;
        return 1;
    };
    if (value.empty())
        return refuse("the value is empty");
    if (row.option == nullptr) {
        if (!port_value(value))
            return refuse("'" + value + "' is no port: 1 to 4 (LPTn), 0x<hex> (an address) or * (the first)");
    } else if (const option_row* option = option_of(own, row)) {
        std::string why;
        if (option->apply(options, value, why) != 0)
            return refuse(without_option(why, row.option));
    }
    values[index_of(row)] = {value, source};
    return 0;
}

// One line of the file: blank, a comment after '#', or "key = value".
int file_line(std::span<const option_row> own, shared_options_record& options, const std::string& text,
              unsigned number, std::string& error)
{
    const std::string line = trimmed(text.substr(0, text.find('#')));
    if (line.empty())
        return 0;
    const std::string where = config_path + ":" + std::to_string(number);
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
        error = where + ": '" + one_line(line) + "' is no setting: a line is NAME = VALUE (# starts a comment)";
        return 1;
    }
    const std::string key = trimmed(line.substr(0, equals));
    const setting_row* row = setting_named(key);
    if (row == nullptr) {
        error = where + ": '" + one_line(key) + "' is no setting: port, part, cable or sck-delay";
        return 1;
    }
    return apply(own, options, *row, trimmed(line.substr(equals + 1)), where, error);
}

int read_file(std::span<const option_row> own, shared_options_record& options, std::string& error)
{
    config_path = config_file_path();
    config_skipped = geteuid() != getuid();
    if (config_path.empty() || config_skipped)
        return 0;
    // A folder on the way that the user may not search hides whether there
    // is a file: there is none that the user could have written.
    if (!file_exists(config_path))
        return 0;
    config_found = true;
    std::FILE* file = nullptr;
    const int status = file_open_regular(config_path.c_str(), file);
    if (status != 0) {
        error = config_path + ": cannot be read: " +
                (status == FILE_NOT_REGULAR ? "it is no regular file" : std::strerror(status));
        return 1;
    }
    std::string text;
    for (int c = std::fgetc(file); c != EOF && text.size() <= CONFIG_MAX_BYTES; c = std::fgetc(file))
        text += static_cast<char>(c);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || text.size() > CONFIG_MAX_BYTES) {
        error = config_path + ": cannot be read: " + (failed ? "a read failed" : "it is longer than 64 KiB");
        return 1;
    }
    unsigned number = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (file_line(own, options, text.substr(start, end - start), ++number, error) != 0)
            return 1;
        start = end + 1;
    }
    return 0;
}

// An empty variable is one not set, so that a user can clear it for a run.
int read_environment(std::span<const option_row> own, shared_options_record& options, std::string& error)
{
    for (const setting_row& row : SETTINGS) {
        const char* value = std::getenv(row.variable);
        if (value != nullptr && value[0] != '\0' &&
            apply(own, options, row, value, std::string(row.variable) + " in the environment", error) != 0)
            return 1;
    }
    return 0;
}

bool is_port_word(const char* word)
{
    return word != nullptr && ((word[0] >= '0' && word[0] <= '9') || word[0] == '*' || word[0] == '?');
}

}  // namespace

int settings_apply(std::span<const option_row> own, std::span<const given_option> given,
                   shared_options_record& options, std::string& error)
{
    for (const setting_row& row : SETTINGS) {
        values[index_of(row)] = {};
        option_missing[index_of(row)] = row.option != nullptr && option_of(own, row) == nullptr;
    }
    if (read_file(own, options, error) != 0 || read_environment(own, options, error) != 0)
        return 1;
    for (const auto& [name, value] : given)
        for (const setting_row& row : SETTINGS)
            if (row.option != nullptr && name == row.option)
                apply(own, options, row, value, name + " on the command line", error);
    return 0;
}

char* settings_port_word(const char* first)
{
    const setting_value& port = values[0];
    if (first == nullptr || is_port_word(first) || port.source.empty())
        return nullptr;
    port_word = port.value;
    return port_word.data();
}

void settings_show(const char* first)
{
    if (is_port_word(first))
        values[0] = {first, "the port word on the command line"};
    report_setting shown[SETTING_COUNT];
    for (size_t i = 0; i < SETTING_COUNT; ++i) {
        const bool set = !values[i].source.empty();
        shown[i] = {SETTINGS[i].key, set ? values[i].value : SETTINGS[i].fallback,
                    set ? values[i].source : "the default"};
        if (set && option_missing[i])
            shown[i].source += std::string(" (kept: it takes effect with ") + SETTINGS[i].option + ")";
    }
    const std::string file = config_path.empty() ? "none (neither XDG_CONFIG_HOME nor HOME is set)"
                             : config_skipped    ? config_path + " (not read: a set-user-ID run reads none)"
                             : config_found      ? config_path
                                                 : config_path + " (there is none)";
    if (report_json()) {
        report_settings(shown, file);
        return;
    }
    for (const report_setting& setting : shown)
        std::printf("%-10s %-10s %s\n", setting.name, setting.value.c_str(), setting.source.c_str());
    std::printf("config file: %s\n", file.c_str());
}

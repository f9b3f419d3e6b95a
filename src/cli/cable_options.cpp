// A wiring file is read whole when its option is parsed, so that a file
// that cannot be used ends the run (status 2) before any port is asked for.
#include "cli/cable_options.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "cli/command_table.hpp"
#include "cli/options.hpp"
#include "link/cable_file.hpp"
#include "link/cables.hpp"
#include "pc/files.hpp"

namespace {

// Far more than any wiring needs; a longer file is no wiring.
constexpr size_t WIRING_FILE_MOST = 16384;

// The wiring a --cable-file gave, and the file's name, which names it.
cable_row user_cable;
std::string user_cable_name;

int read_wiring(const std::string& path, std::string& text, std::string& error)
{
    std::FILE* file = nullptr;
    const int opened = file_open_regular(path.c_str(), file);
    if (opened != 0) {
        error = "--cable-file: cannot open " + path + ": " +
                (opened == FILE_NOT_REGULAR ? std::string("not a regular file") : std::strerror(opened));
        return 1;
    }
    std::vector<uint8_t> buffer(WIRING_FILE_MOST + 1);
    size_t size = 0;
    const int read = file_read_all(fileno(file), buffer, size);
    std::fclose(file);
    if (read != 0 || size > WIRING_FILE_MOST) {
        error = "--cable-file: cannot read " + path + ": " +
                (read != 0 ? std::strerror(read) : std::string("longer than any wiring"));
        return 1;
    }
    text.assign(buffer.begin(), buffer.begin() + static_cast<long>(size));
    return 0;
}

}  // namespace

// A wiring file wins over --cable, whether that is the command line's or a
// setting's (the settings apply the option after the command line's).
int option_cable(shared_options_record& options, const std::string& value, std::string& error)
{
    if (value == "?") {
        options.cable_list = true;
        return 0;
    }
    std::string name = value;
    lower_case(name.data());
    const cable_row* row = cable_named(name);
    if (row == nullptr) {
        error = "--cable: '" + value + "' is none of " + cable_names() +
                " (--cable ? lists them; --cable-file FILE takes a wiring of one's own)";
        return 1;
    }
    if (options.cable != &user_cable)
        options.cable = row;
    return 0;
}

int option_cable_file(shared_options_record& options, const std::string& value, std::string& error)
{
    std::string text;
    if (option_file("--cable-file", value, user_cable_name, error) != 0 ||
        read_wiring(user_cable_name, text, error) != 0)
        return 1;
    if (cable_parse(text, user_cable_name.c_str(), user_cable, error) != 0) {
        error = "--cable-file " + user_cable_name + ": " + error;
        return 1;
    }
    options.cable = &user_cable;
    return 0;
}

void options_list_cables()
{
    for (const cable_row& row : cable_table()) {
        const bool raw = row.miso.reg == LPT_CONTROL;
        std::printf("%-14s %s%s\n%-14s %s\n", row.name, row.title,
                    raw ? " (raw port access only)" : "", "", cable_text(row).c_str());
    }
}

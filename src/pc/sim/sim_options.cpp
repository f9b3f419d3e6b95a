// Parsing of the simulator's options: the PC and the chip (--chip, --bios,
// --adapter, --no-chip, --io-time), faults on the wires (--short-sck-after,
// --pull-chip-after, --slow-chip), how the run is shown and paced (--log,
// --trace, --realtime) and --help, each value checked in full.
#include "pc/sim/sim_options.hpp"

#include <cstdint>
#include <cstring>

#include "cli/command_table.hpp"

const char* const sim_options_help =
    "Usage: lpt1200-sim [OPTION...] [--] [PORT] COMMAND [PARAM...]\n"
    "Runs the lpt1200 programmer on a simulated PC with the adapter and an AT90S1200.\n"
    "\n"
    "  --chip FILE          the chip's state file (default: $XDG_STATE_HOME/lpt1200/chip,\n"
    "                       else ~/.local/state/lpt1200/chip); a missing file is a blank chip\n"
    "  --bios A,B,C,D       the BIOS table of LPT1 to LPT4 base addresses (default 0x378,0,0,0)\n"
    "  --adapter ADDR|none  where the adapter is plugged (default: the first non-zero BIOS\n"
    "                       entry); none: no adapter on any port\n"
    "  --no-chip            the adapter's socket is empty\n"
    "  --io-time NS         the cost of one port access in nanoseconds, 1 to 1000000\n"
    "                       (default 1000)\n"
    "  --realtime           pace virtual time to the wall clock: a run lasts as long as on a PC\n"
    "  --log                the chip's view of the run on stderr\n"
    "  --trace FILE         record the adapter's lines as a VCD file (1 ns steps of virtual time)\n"
    "\n"
    "Faults, to see how the programmer fails:\n"
    "  --short-sck-after N  after N rising edges of SCK the adapter holds SCK low\n"
    "  --pull-chip-after N  after N rising edges of SCK the chip leaves its socket\n"
    "  --slow-chip          the chip's writes take 9 ms, as at a low supply voltage\n"
    "\n"
    "  --help               this text\n"
    "  --                   ends the options\n";

namespace {

// True when the whole of `text` is one number of the command line's syntax;
// its value is then in `value`.
bool whole_number(const char* text, int32_t& value)
{
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    int base = 10;
    bool digits = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) {
        base = 2;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
        digits = true;
        ++p;
    }
    for (; digit_value(*p) < base; ++p)
        digits = true;
    if (!digits || *p != '\0')
        return false;
    value = parse_number(text);
    return true;
}

bool port_number(const std::string& text, int32_t low, uint16_t& address)
{
    int32_t value = 0;
    if (!whole_number(text.c_str(), value) || value < low || value > 0xFFFF)
        return false;
    address = static_cast<uint16_t>(value);
    return true;
}

// A file option's value: any name but the empty one.
int set_file(std::string& path, const char* option, const std::string& value, std::string& error)
{
    if (value.empty()) {
        error = std::string(option) + ": the file name is empty";
        return 1;
    }
    path = value;
    return 0;
}

int set_chip(sim_options& options, const std::string& value, std::string& error)
{
    return set_file(options.chip_path, "--chip", value, error);
}

int set_bios(sim_options& options, const std::string& value, std::string& error)
{
    uint16_t table[4];
    size_t start = 0;
    for (unsigned n = 0; n < 4; ++n) {
        size_t comma = value.find(',', start);
        bool last = n == 3;
        if (last != (comma == std::string::npos)) {
            error = "--bios: '" + value + "' is not four entries A,B,C,D";
            return 1;
        }
        std::string entry = value.substr(start, last ? std::string::npos : comma - start);
        if (!port_number(entry, 0, table[n])) {
            error = "--bios: entry '" + entry + "' is not a number from 0 to 0xFFFF";
            return 1;
        }
        start = comma + 1;
    }
    std::memcpy(options.config.bios, table, sizeof table);
    return 0;
}

int set_adapter(sim_options& options, const std::string& value, std::string& error)
{
    if (value == "none") {
        options.config.adapter = false;
        return 0;
    }
    if (!port_number(value, 1, options.config.adapter_base)) {
        error = "--adapter: '" + value + "' is neither none nor a port address from 1 to 0xFFFF";
        return 1;
    }
    options.config.adapter = true;
    return 0;
}

// A timestamp takes three accesses and must fit in one 55 ms timer period,
// or reading it never ends; no bus is anywhere near that slow.
constexpr int32_t IO_TIME_MAX_NS = 1000000;

int set_io_time(sim_options& options, const std::string& value, std::string& error)
{
    int32_t ns = 0;
    if (!whole_number(value.c_str(), ns) || ns <= 0 || ns > IO_TIME_MAX_NS) {
        error = "--io-time: '" + value + "' is not a number of nanoseconds from 1 to 1000000";
        return 1;
    }
    options.config.io_time_ns = static_cast<uint64_t>(ns);
    return 0;
}

int set_trace(sim_options& options, const std::string& value, std::string& error)
{
    return set_file(options.trace_path, "--trace", value, error);
}

// An edge count: 0 or more.
int edge_count(const char* name, const std::string& value, uint64_t& count, std::string& error)
{
    int32_t n = 0;
    if (!whole_number(value.c_str(), n) || n < 0) {
        error = std::string(name) + ": '" + value + "' is not a number of edges from 0 on";
        return 1;
    }
    count = static_cast<uint64_t>(n);
    return 0;
}

int set_short_sck(sim_options& options, const std::string& value, std::string& error)
{
    return edge_count("--short-sck-after", value, options.config.short_sck_after, error);
}

int set_pull_chip(sim_options& options, const std::string& value, std::string& error)
{
    return edge_count("--pull-chip-after", value, options.config.pull_chip_after, error);
}

int set_slow_chip(sim_options& options, const std::string&, std::string&)
{
    options.config.slow_chip = true;
    return 0;
}

int set_realtime(sim_options& options, const std::string&, std::string&)
{
    options.config.realtime = true;
    return 0;
}

int set_no_chip(sim_options& options, const std::string&, std::string&)
{
    options.config.chip = false;
    return 0;
}

int set_log(sim_options& options, const std::string&, std::string&)
{
    options.log = true;
    return 0;
}

int set_help(sim_options& options, const std::string&, std::string&)
{
    options.help = true;
    return 0;
}

struct option_entry {
    const char* name;
    bool takes_value;
    int (*apply)(sim_options&, const std::string&, std::string&);
};

constexpr option_entry option_table[] = {
    {"--chip", true, set_chip},
    {"--bios", true, set_bios},
    {"--adapter", true, set_adapter},
    {"--io-time", true, set_io_time},
    {"--no-chip", false, set_no_chip},
    {"--realtime", false, set_realtime},
    {"--log", false, set_log},
    {"--trace", true, set_trace},
    {"--short-sck-after", true, set_short_sck},
    {"--pull-chip-after", true, set_pull_chip},
    {"--slow-chip", false, set_slow_chip},
    {"--help", false, set_help},
};

const option_entry* find_option(const std::string& name)
{
    for (const option_entry& entry : option_table)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

}  // namespace

int sim_options_parse(int argc, char** argv, sim_options& options, std::string& error)
{
    int i = 1;
    while (i < argc && argv[i][0] == '-') {
        std::string word = argv[i++];
        if (word == "--")
            break;
        size_t equals = word.find('=');
        std::string name = word.substr(0, equals);
        const option_entry* entry = find_option(name);
        if (entry == nullptr) {
            error = "unknown option '" + name + "' (try --help)";
            return 1;
        }
        std::string value;
        if (equals != std::string::npos) {
            if (!entry->takes_value) {
                error = name + " takes no value";
                return 1;
            }
            value = word.substr(equals + 1);
        } else if (entry->takes_value) {
            if (i == argc) {
                error = name + " needs a value";
                return 1;
            }
            value = argv[i++];
        }
        if (entry->apply(options, value, error) != 0)
            return 1;
    }
    options.first_word = i;
    return 0;
}

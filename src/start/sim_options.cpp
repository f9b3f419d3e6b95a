// Parsing of the simulator's options: the PC and the chip (--chip, --bios,
// --adapter, --no-chip, --chip-sequence, --chip-cable, --ecp, --chip-part,
// --chip-clock, --chip-supply, --chip-grade: sim_chip_values.cpp, --io-time),
// faults on the wires (--short-sck-after, --pull-chip-after, --lose-sck-after,
// --flip-miso-after, --miso-low, --slow-chip, --stray-sck), how the run is
// shown and paced (--log, --trace, --realtime), each value checked in full;
// --help and the shared options come from the programmer's own table.
#include "start/sim_options.hpp"

#include <cstdint>
#include <cstring>

#include "cli/command_table.hpp"
#include "cli/options.hpp"
#include "start/sequence_option.hpp"
#include "start/sim_chip_values.hpp"

namespace {

// The record the rows fill while sim_options_parse runs.
sim_options* target = nullptr;

bool port_number(const std::string& text, int32_t low, uint16_t& address)
{
    int32_t value = 0;
    if (!whole_number(text.c_str(), value) || value < low || value > 0xFFFF)
        return false;
    address = static_cast<uint16_t>(value);
    return true;
}

int set_chip(shared_options_record&, const std::string& value, std::string& error)
{
    return option_file("--chip", value, target->chip_path, error);
}

int set_chip_sequence(shared_options_record&, const std::string& value, std::string& error)
{
    return sequence_option_add(value, target->sequence, error);
}

int set_bios(shared_options_record&, const std::string& value, std::string& error)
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
    std::memcpy(target->config.bios, table, sizeof table);
    return 0;
}

int set_adapter(shared_options_record&, const std::string& value, std::string& error)
{
    if (value == "none") {
        target->config.adapter = false;
        return 0;
    }
    if (!port_number(value, 1, target->config.adapter_base)) {
        error = "--adapter: '" + value + "' is neither none nor a port address from 1 to 0xFFFF";
        return 1;
    }
    target->config.adapter = true;
    return 0;
}

// A timestamp takes three accesses and must fit in one 55 ms timer period,
// or reading it never ends; no bus is anywhere near that slow.
constexpr int32_t IO_TIME_MAX_NS = 1000000;

int set_io_time(shared_options_record&, const std::string& value, std::string& error)
{
    int32_t ns = 0;
    if (!whole_number(value.c_str(), ns) || ns <= 0 || ns > IO_TIME_MAX_NS) {
        error = "--io-time: '" + value + "' is not a number of nanoseconds from 1 to 1000000";
        return 1;
    }
    target->config.io_time_ns = static_cast<uint64_t>(ns);
    return 0;
}

int set_trace(shared_options_record&, const std::string& value, std::string& error)
{
    return option_file("--trace", value, target->trace_path, error);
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

int set_short_sck(shared_options_record&, const std::string& value, std::string& error)
{
    return edge_count("--short-sck-after", value, target->config.short_sck_after, error);
}

int set_pull_chip(shared_options_record&, const std::string& value, std::string& error)
{
    return edge_count("--pull-chip-after", value, target->config.pull_chip_after, error);
}

int set_lose_sck(shared_options_record&, const std::string& value, std::string& error)
{
    return edge_count("--lose-sck-after", value, target->config.lose_sck_after, error);
}

int set_flip_miso(shared_options_record&, const std::string& value, std::string& error)
{
    return edge_count("--flip-miso-after", value, target->config.flip_miso_after, error);
}

int set_miso_low(shared_options_record&, const std::string&, std::string&)
{
    target->config.miso_low = true;
    return 0;
}

int set_chip_part(shared_options_record&, const std::string& value, std::string& error)
{
    std::string name = value;
    lower_case(name.data());
    const sim_part* part = sim_part_named(name);
    if (part == nullptr) {
        error = "--chip-part: '" + value + "' is none of " + sim_part_names();
        return 1;
    }
    target->config.chip_part = part;
    return 0;
}

int set_chip_cable(shared_options_record&, const std::string& value, std::string& error)
{
    std::string name = value;
    lower_case(name.data());
    const sim_cable* cable = sim_cable_named(name);
    if (cable == nullptr) {
        error = "--chip-cable: '" + value + "' is none of " + sim_cable_names();
        return 1;
    }
    target->config.chip_cable = cable;
    return 0;
}

int set_stray_sck(shared_options_record&, const std::string&, std::string&)
{
    target->config.stray_sck = true;
    return 0;
}

int set_realtime(shared_options_record&, const std::string&, std::string&)
{
    target->config.realtime = true;
    return 0;
}

int set_ecp(shared_options_record&, const std::string&, std::string&)
{
    target->config.ecp = true;
    return 0;
}

int set_no_chip(shared_options_record&, const std::string&, std::string&)
{
    target->config.chip = false;
    return 0;
}

int set_log(shared_options_record&, const std::string&, std::string&)
{
    target->log = true;
    return 0;
}

// The rows of the help text, in its order: the PC and the chip, how the run
// is shown and paced, then the faults.
constexpr option_row option_table[] = {
    {"--chip", "FILE",
     "the chip's state file (default: $XDG_STATE_HOME/lpt1200/chip,\n"
     "else ~/.local/state/lpt1200/chip); a missing file is a blank chip",
     set_chip},
    {"--bios", "A,B,C,D", "the BIOS table of LPT1 to LPT4 base addresses (default 0x378,0,0,0)",
     set_bios},
    {"--adapter", "ADDR|none",
     "where the adapter is plugged (default: the first non-zero BIOS\n"
     "entry); none: nothing plugged into that port, which is bare",
     set_adapter},
    {"--no-chip", nullptr, "the adapter's socket is empty", set_no_chip},
    {"--chip-sequence", "FILE[:FAULT...]",
     "a chip file (or a folder: its *.chip files in name order) that a hand\n"
     "puts in the socket after the one before, again for each chip; the\n"
     "hand takes a chip out 1 s after the PASS or FAIL line (pin 4 or 5)\n"
     "lights, puts the next in 1 s later, presses Ctrl-C 1 s after the last;\n"
     "FAULT: --flip-miso-after=N or --lose-sck-after=N for this chip alone;\n"
     "with --no-chip the socket is empty at the start, the first chip 1 s in",
     set_chip_sequence},
    {"--chip-part", "NAME",
     "the part in the socket (default at90s1200; --part ? lists the parts);\n"
     "a chip file of another part is refused",
     set_chip_part},
    {"--chip-cable", "NAME",
     "the adapter's wiring, as the programmer's --cable names them\n"
     "(default: default); another than the programmer's is a cable that\n"
     "does not match: the chip never answers",
     set_chip_cable},
    {"--ecp", nullptr,
     "the port is an ECP port that lists its extended registers, its\n"
     "mode left as ECP, in which data register writes go to a FIFO",
     set_ecp},
    {"--chip-clock", "HZ",
     "the chip's clock in Hz, 32768 to the part's fastest (12000000 on the\n"
     "AT90S1200; default 4000000; above 4000000 with --chip-grade 12); a\n"
     "part with CKSEL fuse bits runs on it only where they select a clock\n"
     "from outside",
     set_chip_clock},
    {"--chip-supply", "V",
     "the chip's supply voltage, from the part's lowest (2.7 on the\n"
     "AT90S1200) to 6.0 (default 5.0): its writes take 4, 6, 7, 9 or\n"
     "11.5 ms and Chip Erase 8, 12, 14, 18 or 23 ms from 5.0, 4.0, 3.6, 3.2\n"
     "or 2.7 V on",
     set_chip_supply},
    {"--chip-grade", "4|12",
     "the chip's speed grade (default 4): AT90S1200-4 works up to 4 MHz from\n"
     "2.7 V, AT90S1200-12 up to 12 MHz from 4.0 V (another part's grades by\n"
     "their fastest MHz; its first unless told); outside that its writes\n"
     "and Chip Erase fail",
     set_chip_grade},
    {"--io-time", "NS",
     "the cost of one port access in nanoseconds, 1 to 1000000\n(default 1000)", set_io_time},
    {"--realtime", nullptr, "pace virtual time to the wall clock: a run lasts as long as on a PC",
     set_realtime},
    {"--log", nullptr, "the chip's view of the run on stderr", set_log},
    {"--trace", "FILE", "record the adapter's lines as a VCD file (1 ns steps of virtual time)",
     set_trace},
    {nullptr, nullptr, "Faults, to see how the programmer fails:", nullptr},
    {"--short-sck-after", "N", "after N rising edges of SCK the adapter holds SCK low",
     set_short_sck},
    {"--pull-chip-after", "N", "after N rising edges of SCK the chip leaves its socket",
     set_pull_chip},
    {"--lose-sck-after", "N",
     "after N rising edges of SCK the chip misses one SCK pulse (a cable\n"
     "that loses an edge): it falls out of step",
     set_lose_sck},
    {"--flip-miso-after", "N",
     "after N rising edges of SCK, MISO shows the next bit flipped (noise)", set_flip_miso},
    {"--miso-low", nullptr, "MISO is shorted to ground", set_miso_low},
    {"--slow-chip", nullptr, "the same as --chip-supply 3.2: writes take 9 ms, Chip Erase 18 ms",
     set_slow_chip},
    {"--stray-sck", nullptr,
     "noise gives SCK a pulse 1 ms after RESET first falls, before the\n"
     "programmer's first instruction",
     set_stray_sck},
};

}  // namespace

const std::span<const option_row> sim_option_rows(option_table);

int sim_options_parse(int argc, char** argv, sim_options& options, std::string& error)
{
    options = sim_options{};
    target = &options;
    chip_values_clear();
    int status = options_parse(argc, argv, sim_option_rows, shared_options, options.first_word, error);
    if (status == 0)
        status = chip_values_judge(options.config, error);
    options.help = shared_options.help;
    return status;
}

bool sim_option_value_name(const std::string& name, const char*& value_name)
{
    const option_row* row = option_find(sim_option_rows, name);
    if (row == nullptr)
        return false;
    value_name = row->value_name;
    return true;
}

void sim_options_help(char** argv)
{
    options_help("Usage: lpt1200-sim [OPTION...] [--] [PORT] COMMAND [PARAM...]\n"
                 "Runs lpt1200, a programmer for the AVR microcontrollers that program through\n"
                 "their serial interface, on a parallel-port adapter (the AT90S1200 first among\n"
                 "them), on a simulated PC with the adapter and a chip.\n\n",
                 sim_option_rows, argv);
}

// The shared options (--part, --sck-delay, --force, --strict, --supply,
// --force-fuses, --help, --version), the parser both programs use for their
// options and the help text built from the same tables.
#include "cli/options.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/batch_ports.hpp"
#include "cli/cable_options.hpp"
#include "cli/command_table.hpp"
#include "cli/port_select.hpp"
#include "cli/settings.hpp"
#include "pc/text.hpp"

shared_options_record shared_options;

namespace {

// An option that takes no value raises its flag of the record.
template <bool shared_options_record::*flag>
int set_flag(shared_options_record& options, const std::string&, std::string&)
{
    options.*flag = true;
    return 0;
}

// JSON lines are read by programs, which take the status as the result.
int set_format(shared_options_record& options, const std::string& value, std::string& error)
{
    if (value != "text" && value != "jsonl") {
        error = "--format: '" + value + "' is neither text nor jsonl";
        return 1;
    }
    options.jsonl = value == "jsonl";
    options.strict = options.strict || options.jsonl;
    return 0;
}

int set_count(shared_options_record& options, const std::string& value, std::string& error)
{
    return option_count(options.batch, value, error);
}

int set_log(shared_options_record& options, const std::string& value, std::string& error)
{
    return option_log(options.batch, value, error);
}

int set_serial(shared_options_record& options, const std::string& value, std::string& error)
{
    return option_serial(options.batch, value, error);
}

int set_serial_burn(shared_options_record& options, const std::string& value, std::string& error)
{
    return option_serial_burn(options.batch, value, error);
}

int set_ports(shared_options_record& options, const std::string& value, std::string& error)
{
    return option_ports(options.ports, value, error);
}

// --supply as given, judged once the part is known: --part may come after it.
std::string supply_text;
bool supply_given = false;

int set_supply(shared_options_record&, const std::string& value, std::string&)
{
    supply_text = value;
    supply_given = true;
    return 0;
}

// The part's lowest supply bounds --supply; with --part auto the lowest of any.
int judge_supply(shared_options_record& options, std::string& error)
{
    if (!supply_given)
        return 0;
    const bool any_part = options.part_auto || options.part_list;
    const uint32_t least = any_part ? part_lowest_supply() : options.part->supply_min_mv;
    return option_supply("--supply", supply_text, least, options.supply_mv, error);
}

int set_part(shared_options_record& options, const std::string& value, std::string& error)
{
    std::string name = value;
    lower_case(name.data());
    options.part_auto = name == "auto";
    options.part_list = name == "?";
    // The last --part counts: auto enters as the default part does.
    options.part = &default_part();
    if (options.part_auto || options.part_list)
        return 0;
    const part_row* part = part_by_name(name);
    if (part == nullptr) {
        error = "--part: '" + value + "' is no part this programmer knows (--part ? lists them)";
        return 1;
    }
    options.part = part;
    return 0;
}

constexpr option_row shared_rows[] = {
    {"--part", "NAME",
     "the part in the socket (default at90s1200; --part ? lists them);\n"
     "auto: the part whose signature the chip gives",
     set_part},
    {"--cable", "NAME|?",
     "the adapter's wiring (default: default); ? lists each cable with\n"
     "its pins",
     option_cable},
    {"--cable-file", "FILE",
     "the adapter's wiring from FILE: sck=PIN mosi=PIN miso=PIN reset=PIN\n"
     "[hold=PINS] [idle=PINS] [led=PINS] (~PIN: a low level, or a line\n"
     "the cable inverts)",
     option_cable_file},
    {"--sck-delay", "US|auto",
     "wait at least US microseconds before and after each edge of SCK,\n"
     "0 to 1000000 (default 0); a chip on a slow clock needs it; auto:\n"
     "find the least that reads the signature, as the command diagnose\n"
     "does, and run at twice that",
     option_sck_delay},
    {"--force", nullptr,
     "program: go on past a signature that is not the part's (an erase\n"
     "recovers a chip locked for reading); take an ELF image built for\n"
     "another AVR architecture than the part's",
     set_flag<&shared_options_record::force>},
    {"--strict", nullptr,
     "end with status 1 when an operation failed, 3 when a verify found\n"
     "differences, 4 when check found a memory not blank",
     set_flag<&shared_options_record::strict>},
    {"--supply", "V",
     "the chip's supply voltage, from the part's lowest (2.7 on the AT90S1200,\n"
     "1.8 at the least) to 6.0 (default 5.0): below 5 V the chip needs\n"
     "longer waits after writes and Chip Erase",
     set_supply},
    {"--stdio", nullptr,
     "a file name of - is standard input (wf, we, vf, ve, program) or\n"
     "standard output (rf, re: the step lines then go to standard error)",
     set_flag<&shared_options_record::stdio>},
    {"--force-fuses", nullptr,
     "write a fuse value that safe mode refuses: one that switches serial\n"
     "programming off (SPIEN unprogrammed, RSTDISBL or DWEN programmed) or\n"
     "selects another clock source than the chip runs on",
     set_flag<&shared_options_record::force_fuses>},
    {"--fuses", "LOW[,HIGH[,EXT]]",
     "program: write these fuse bytes after flash and EEPROM verified,\n"
     "over those the image's file sets; safe mode judges them before the\n"
     "erase",
     option_fuses},
    {"--lock", "VALUE", "program: write this lock byte last, over the file's", option_lock},
    {"--count", "N", "batch: stop after N good chips (default: only Ctrl-C stops)", set_count},
    {"--ports", "P,P...",
     "batch: on these ports at once instead of the port word, each 1 to 4\n"
     "(LPT1 to LPT4) or an address 0x<hex>: a worker each, its lines\n"
     "prefixed by its port, --count on each, the --batch-log shared",
     set_ports},
    {"--batch-log", "FILE",
     "batch: append a JSON line per chip to FILE; FILE.serial keeps the\n"
     "next serial number",
     set_log},
    {"--serial", "SPEC",
     "batch: eeprom|flash:ADDR:BYTES[:le|be|ascii|bcd][:START[:STEP]],\n"
     "the number written into each good chip (default le, START 1, STEP 1)",
     set_serial},
    {"--serial-burn", nullptr,
     "batch: a chip that fails once its serial number was written uses up\n"
     "that number all the same",
     set_serial_burn},
    {"--format", "text|jsonl",
     "text: the steps as people read them (default); jsonl: one JSON\n"
     "object a line for each step and a summary with the exit status,\n"
     "which is then the result's, as with --strict",
     set_format},
    {"--quiet", nullptr, "only the errors and the line that tells the result", set_flag<&shared_options_record::quiet>},
    {"-q", nullptr, "the same as --quiet", set_flag<&shared_options_record::quiet>},
    {"--show-config", nullptr,
     "the settings (port, part, cable, sck-delay) and where each came\n"
     "from: the command line, the environment, the config file or the\n"
     "default",
     set_flag<&shared_options_record::show_config>},
    {"--help", nullptr, "this text", set_flag<&shared_options_record::help>},
    {"--version", nullptr, "the program's name and version", set_flag<&shared_options_record::version>},
};

const option_row* find_option(std::span<const option_row> own, const std::string& name)
{
    const option_row* row = option_find(own, name);
    return row != nullptr ? row : option_find(shared_option_rows, name);
}

// The value of `word`'s option, from after its '=' or from the next word.
int take_value(const option_row& row, const std::string& word, size_t equals, int argc,
               char** argv, int& i, std::string& value, std::string& error)
{
    const std::string name = row.name;
    if (equals != std::string::npos) {
        if (row.value_name == nullptr) {
            error = name + " takes no value";
            return 1;
        }
        value = word.substr(equals + 1);
    } else if (row.value_name != nullptr) {
        if (i == argc) {
            error = name + " needs a value";
            return 1;
        }
        value = argv[i++];
    }
    return 0;
}

constexpr int HELP_COLUMN = 23;

void print_row(std::FILE* out, const option_row& row)
{
    if (row.name == nullptr) {
        std::fprintf(out, "\n%s\n", row.help);
        return;
    }
    std::string head = std::string("  ") + row.name;
    if (row.value_name != nullptr)
        head += std::string(" ") + row.value_name;
    head.resize(std::max<size_t>(head.size() + 1, HELP_COLUMN), ' ');
    const char* line = row.help;
    while (const char* end = std::strchr(line, '\n')) {
        std::fprintf(out, "%s%.*s\n", head.c_str(), static_cast<int>(end - line), line);
        head.assign(HELP_COLUMN, ' ');
        line = end + 1;
    }
    std::fprintf(out, "%s%s\n", head.c_str(), line);
}

}  // namespace

const std::span<const option_row> shared_option_rows(shared_rows);

const option_row* option_find(std::span<const option_row> rows, const std::string& name)
{
    for (const option_row& row : rows)
        if (row.name != nullptr && name == row.name)
            return &row;
    return nullptr;
}

int options_parse(int argc, char** argv, std::span<const option_row> own, shared_options_record& options,
                  int& first_word, std::string& error)
{
    shared_options = shared_options_record{};
    supply_given = false;
    std::vector<given_option> given;
    int i = 1;
    while (i < argc && argv[i][0] == '-') {
        const std::string word = argv[i++];
        if (word == "--") {
            options.ended_by_separator = true;
            break;
        }
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const option_row* row = find_option(own, name);
        if (row == nullptr) {
            error = "unknown option '" + name + "' (try --help)";
            return 1;
        }
        std::string value;
        if (take_value(*row, word, equals, argc, argv, i, value, error) != 0 ||
            row->apply(options, value, error) != 0)
            return 1;
        given.emplace_back(row->name, value);
    }
    first_word = i;
    // The help and the version need no settings, and a bad one keeps neither from the user.
    if (options.help || options.version)
        return 0;
    if (settings_apply(own, given, options, error) != 0)
        return 1;
    return judge_supply(options, error);
}

void options_help(const char* head, std::span<const option_row> own, char** argv)
{
    std::fputs(head, stdout);
    for (const option_row& row : own)
        print_row(stdout, row);
    std::fputc('\n', stdout);
    for (const option_row& row : shared_option_rows)
        print_row(stdout, row);
    std::printf("  %-*s%s\n\n", HELP_COLUMN - 2, "--", "ends the options");
    print_usage(argv);
}

void options_list_parts()
{
    std::printf("PART        SIGNATURE  FLASH  EEPROM\n");
    for (const part_row& part : part_table)
        std::printf("%-11s %s %6u  %6u%s\n", part.name, bytes_text(part.signature).c_str(),
                    unsigned{part.flash_size()}, unsigned{part.eeprom_size()},
                    &part == &default_part() ? "  (default)" : "");
}

void options_lists(const shared_options_record& options, const char* first_word)
{
    if (options.part_list)
        options_list_parts();
    else if (options.show_config)
        settings_show(first_word);
    else if (options.cable_list)
        options_list_cables();
    else
        return;
    std::exit(0);
}

void options_version(std::FILE* out, const char* program)
{
    std::fprintf(out, "%s %s\n", program, LPT1200_VERSION);
}

// The options both programs take before the programmer's words, the table
// each program adds its own rows from, one parser and one help text for all.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "cli/batch_options.hpp"
#include "cli/option_values.hpp"
#include "device/parts.hpp"
#include "link/cables.hpp"

struct shared_options_record;

// One option. A row without a name is a heading in the help text.
struct option_row {
    const char* name;        // "--chip"
    const char* value_name;  // "FILE"; nullptr: the option takes no value
    const char* help;        // the help text's lines, '\n' between them
    // 0: applied to `options`. 1: `error` says what is wrong in one line.
    int (*apply)(shared_options_record& options, const std::string& value, std::string& error);
};

// What the shared options asked for; the defaults are a plain run.
struct shared_options_record {
    bool help = false;
    bool version = false;
    uint32_t sck_delay_us = 0;  // the least wait around each edge of SCK
    bool sck_delay_auto = false;  // found by a search before the command
    bool strict = false;        // a result that is not success ends with a status of its own
    bool force = false;         // program goes on past a signature that is not the part's
    uint32_t supply_mv = 5000;  // the chip's supply voltage, which sets the waits it is given
    const part_row* part = &default_part();  // the part in the socket
    const cable_row* cable = &default_cable();  // the adapter's wiring: --cable, --cable-file
    bool cable_list = false;  // --cable ?: the table of cables, and nothing else
    bool part_auto = false;  // the part is the one whose signature the chip gives
    bool part_list = false;  // --part ?: the table of parts, and nothing else
    bool force_fuses = false;  // a fuse value safe mode refuses is written all the same
    bool stdio = false;  // a file named - is standard input or output
    // program: fuse bytes (low, high, extended) and a lock byte to write,
    // each over the one the image's file sets.
    std::array<uint8_t, PART_MAX_FUSE_BYTES> fuses{};
    std::array<bool, PART_MAX_FUSE_BYTES> fuses_given{};
    uint8_t lock = 0xFF;
    bool lock_given = false;
    bool ended_by_separator = false;  // "--" ended them: no word after is an option
    bool jsonl = false;        // --format jsonl: one JSON object a line, the status the result's
    bool quiet = false;        // only the errors and the line that tells the result
    bool show_config = false;  // the settings and where each came from, and nothing else
    batch_options_record batch;  // --count, --batch-log, --serial, --serial-burn
    std::string ports;           // --ports' words as given; empty: one port, the port word's
};

extern shared_options_record shared_options;
extern const std::span<const option_row> shared_option_rows;

// The row named `name` in `rows`; nullptr when there is none.
const option_row* option_find(std::span<const option_row> rows, const std::string& name);

// Parses argv[1] on: the shared rows and `own`, as "NAME VALUE" or
// "NAME=VALUE", up to the first word that does not start with '-' or after
// "--", into `options`, which starts again from its defaults. 0: `first_word`
// is the index in argv of the programmer's first word. 1: `error` says what
// is wrong, in one line without the program's name.
int options_parse(int argc, char** argv, std::span<const option_row> own, shared_options_record& options,
                  int& first_word, std::string& error);

// The help on stdout: `head`, the option lines of `own` and then of the
// shared rows, and then the commands as the usage text gives them.
void options_help(const char* head, std::span<const option_row> own, char** argv);

// The part table on stdout, one line a part.
void options_list_parts();

// --part ?, --show-config and --cable ?: the list asked for, then the run
// ends with status 0; `first_word` is the programmer's first word, nullptr
// for none. Returns when none was asked for.
void options_lists(const shared_options_record& options, const char* first_word);

// "NAME VERSION", one line.
void options_version(std::FILE* out, const char* program);

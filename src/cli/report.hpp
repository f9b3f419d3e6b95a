// The run's report on standard output, written in one place: each step's
// text as it always was, or (--format jsonl) one JSON object a line for each
// step, fatal error, reason and the port list and a summary at the end, or
// (--quiet) only the failed steps, the fatal errors and the line that tells
// the result. The commands say what a step is and what it found; only this
// module decides what of it stdout shows.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cli/run_context.hpp"

// The version of the JSON lines' schema, in every object written.
constexpr int REPORT_SCHEMA = 1;

// What a step works on, for its JSON line; its text says the same to a
// reader.
struct step_fields {
    const char* step;              // "load", "write", "verify", ...
    const char* memory = nullptr;  // "flash" or "eeprom"; nullptr: none
    const char* file = nullptr;    // nullptr: none
    long adr0 = -1;                // -1: none
    long num = -1;
};

// "flash" or "eeprom", as the JSON lines name a memory by its region code.
const char* region_word(uint8_t region);

// True with --format jsonl: nothing but JSON lines goes to standard output.
bool report_json();

// The run whose steps are told: each line names its request's command
// (a script's line's while it runs), the summary the run's part too. Until
// it is given, no command and the default part.
void report_run(const run_context& run);

// The time base is running: steps from now on are timed.
void report_clock_started();

// A step's announcement, printed at once in the plain report; the step is
// open until step_end. One still open is ended first, as if it succeeded.
void step_begin(const step_fields& fields, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The same for a step whose text comes only with its result.
void step_begin(const step_fields& fields);
bool step_open();
// More of the open step's text, before its result.
void step_more(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The open step's result (0: success) and the text that ends its line.
void step_end(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

// What the open step found, for its JSON line.
void step_number(const char* name, long value);
void step_flag(const char* name, bool value);
void step_string(const char* name, const std::string& value);
void step_bytes(const char* name, std::span<const uint8_t> bytes);

// Text that belongs to the step that ended last (the values of a read that
// follow its result line); not in the JSON lines.
void report_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A fatal error's line ("\n\tError: command syntax\n"): an open step ends
// with it as failed.
void report_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A reason on stderr, also a line of its own among the JSON lines.
void report_reason_line(const std::string& text);

// The first step that failed and the first reason told since the last
// take, both empty when there was none; cleared for the next chip.
struct report_failure {
    std::string step;
    std::string reason;
};
report_failure report_failure_take();

// The BIOS table's four entries, as the port list shows them.
void report_ports(std::span<const uint16_t> bases);

// The end of the run with its exit status: the quiet report's result line,
// the JSON summary. Only the first call counts.
void report_end(int status);

// One JSON line of settings: each with its value and where it came from.
struct report_setting {
    const char* name;
    std::string value;
    std::string source;
};
void report_settings(std::span<const report_setting> settings, const std::string& file);

// From now on the report goes to standard error: standard output carries
// the data a command writes there.
void report_to_stderr();

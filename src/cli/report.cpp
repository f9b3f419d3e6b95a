// Steps are told here in the order they happen. The plain report prints each
// text the moment it is told, so an announcement shows while its operation
// runs and the bytes are those the commands always printed. The quiet report
// holds a step's text until its result: a failure shows at once, the last
// step's line at the end. The JSON report writes a step's line when it ends,
// with its time on the time base (the simulator's virtual clock, the real
// one on a PC); the JSON library writes every string, so a file name with
// any byte stays one valid line.
#include "cli/report.hpp"

#include <cstdarg>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/command_table.hpp"
#include "cli/options.hpp"
#include "cli/outcome.hpp"
#include "cli/reason.hpp"
#include "device/memory.hpp"
#include "device/parts.hpp"
#include "link/time_base.hpp"

namespace {

using json = nlohmann::ordered_json;

struct open_step {
    bool open = false;
    json line;
    std::string text;  // the human text so far
    timestamp start = 0;
};

open_step current;
// The run told of; nullptr until it is given.
const run_context* told_run = nullptr;
bool clock_running = false;
bool ended = false;
// The quiet report's last step: its text, and whether it was shown.
std::string last_text;
bool last_shown = true;
report_failure failure;

std::string formatted(const char* format, va_list args)
{
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

bool plain() { return !shared_options.jsonl && !shared_options.quiet; }

// Standard output, unless it carries a run's data (rf - under --stdio).
std::FILE* report_out = stdout;

void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), report_out); }

// The human text as one line: the white space around it dropped, each line
// break and tab within it a space.
std::string one_line_text(const std::string& text)
{
    std::string line;
    for (char c : text) {
        const bool space = c == '\n' || c == '\t';
        if (space && (line.empty() || line.back() == ' '))
            continue;
        line += space ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return one_line(line);
}

const char* command_keyword()
{
    const cmd_entry* entry = told_run != nullptr ? told_run->request.entry : nullptr;
    return entry != nullptr ? entry->keyword : nullptr;
}

json object(const char* type)
{
    json line;
    line["schema"] = REPORT_SCHEMA;
    line["type"] = type;
    return line;
}

void write_line(const json& line)
{
    print(line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n");
}

void json_end(int status, const std::string& text)
{
    json& line = current.line;
    line["result"] = status == 0 ? "ok" : "error";
    if (clock_running) {
        const ticks spent = tb_now() - current.start;
        line["ms"] = static_cast<double>(static_cast<uint64_t>(spent) * 1000000 / TICKS_PER_SECOND) / 1000;
    }
    line["text"] = one_line_text(text);
    write_line(line);
}

void quiet_end(int status, const std::string& text)
{
    last_text = text;
    last_shown = status != 0;
    if (last_shown)
        print(last_text);
}

void end_step(int status, const std::string& text)
{
    if (status != 0 && failure.step.empty())
        failure.step = current.line.value("step", "");
    current.text += text;
    current.open = false;
    if (plain())
        print(text);
    else if (shared_options.jsonl)
        json_end(status, current.text);
    else
        quiet_end(status, current.text);
}

void begin_step(const step_fields& fields, const std::string& text)
{
    if (current.open)
        end_step(0, "");
    current = open_step{true, object("step"), text, 0};
    json& line = current.line;
    if (const char* command = command_keyword())
        line["command"] = command;
    line["step"] = fields.step;
    if (fields.memory != nullptr)
        line["memory"] = fields.memory;
    if (fields.file != nullptr)
        line["file"] = fields.file;
    if (fields.adr0 >= 0)
        line["adr0"] = fields.adr0;
    if (fields.num >= 0)
        line["num"] = fields.num;
    if (shared_options.jsonl && clock_running)
        current.start = tb_now();
    if (plain())
        print(text);
}

// What the result of the run is called, by its status.
const char* result_name(int status)
{
    switch (status) {
    case 0:
        return "ok";
    case RESULT_FAILED:
        return "failed";
    case RESULT_USAGE:
        return "usage";
    case RESULT_DIFFERENT:
        return "different";
    case RESULT_NOT_BLANK:
        return "not-blank";
    default:
        return "signal";
    }
}

}  // namespace

const char* region_word(uint8_t region) { return region == REGION_EEPROM ? "eeprom" : "flash"; }

bool report_json() { return shared_options.jsonl; }

void report_run(const run_context& run) { told_run = &run; }

void report_clock_started() { clock_running = true; }

void step_begin(const step_fields& fields, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    begin_step(fields, text);
}

void step_begin(const step_fields& fields) { begin_step(fields, ""); }

bool step_open() { return current.open; }

void step_more(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    current.text += text;
    if (plain())
        print(text);
}

void step_end(int status, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    end_step(status, text);
}

void step_number(const char* name, long value) { current.line[name] = value; }

void step_flag(const char* name, bool value) { current.line[name] = value; }

void step_string(const char* name, const std::string& value) { current.line[name] = value; }

void step_bytes(const char* name, std::span<const uint8_t> bytes)
{
    json values = json::array();
    for (uint8_t b : bytes)
        values.push_back(b);
    current.line[name] = values;
}

void report_text(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    if (plain() || (shared_options.quiet && !shared_options.jsonl && last_shown))
        print(text);
    else if (!shared_options.jsonl)
        last_text += text;
}

void report_fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    if (!shared_options.jsonl) {
        if (shared_options.quiet && current.open)
            print(current.text);
        current.open = false;
        last_shown = true;
        print(text);
        return;
    }
    if (current.open)
        end_step(1, "");
    json line = object("error");
    if (const char* command = command_keyword())
        line["command"] = command;
    line["message"] = one_line_text(text);
    write_line(line);
}

void report_reason_line(const std::string& text)
{
    if (failure.reason.empty())
        failure.reason = text;
    if (!shared_options.jsonl)
        return;
    json line = object("reason");
    line["text"] = text;
    write_line(line);
}

report_failure report_failure_take()
{
    const report_failure taken = failure;
    failure = {};
    return taken;
}

void report_ports(std::span<const uint16_t> bases)
{
    if (!shared_options.jsonl) {
        for (size_t n = 0; n < bases.size(); ++n)
            std::printf("\n\tLPT%zu: %04X", n + 1, unsigned{bases[n]});
        std::printf("\n");
        return;
    }
    json line = object("ports");
    json ports = json::array();
    for (size_t n = 0; n < bases.size(); ++n)
        ports.push_back(json{{"lpt", n + 1}, {"base", bases[n]}});
    line["ports"] = ports;
    write_line(line);
}

void report_end(int status)
{
    if (ended)
        return;
    ended = true;
    if (!shared_options.jsonl) {
        if (shared_options.quiet && !last_shown)
            print(last_text);
        return;
    }
    if (current.open)
        end_step(1, "");
    json line = object("summary");
    line["program"] = program_name();
    line["command"] = command_keyword() != nullptr ? json(command_keyword()) : json(nullptr);
    line["part"] = (told_run != nullptr ? *told_run->device.part : default_part()).name;
    line["status"] = status;
    line["result"] = result_name(status);
    write_line(line);
}

void report_settings(std::span<const report_setting> settings, const std::string& file)
{
    json line = object("config");
    json values = json::object();
    for (const report_setting& setting : settings)
        values[setting.name] = json{{"value", setting.value}, {"source", setting.source}};
    line["settings"] = values;
    line["file"] = file;
    write_line(line);
}

void report_to_stderr()
{
    std::fflush(stdout);
    report_out = stderr;
}

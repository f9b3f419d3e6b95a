// A script's lines are read and checked whole before the run enters
// programming mode, so that a mistyped line costs nothing.
#include "cli/session.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_table.hpp"
#include "cli/outcome.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "cli/session_lines.hpp"

namespace {

std::string script_name;
std::vector<session_line> lines;

void add_line(unsigned number, const std::string& text)
{
    session_line line = session_line_of(number, text);
    if (!line.typed.empty())
        lines.push_back(std::move(line));
}

// False, with the reason, when the script cannot be read.
bool read_script(std::string& why)
{
    std::FILE* file = script_name == "-" ? stdin : std::fopen(script_name.c_str(), "r");
    if (file == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    std::string text;
    unsigned number = 1;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c != '\n') {
            text.push_back(static_cast<char>(c));
            continue;
        }
        add_line(number++, text);
        text.clear();
    }
    add_line(number, text);
    const bool failed = std::ferror(file) != 0;
    if (file != stdin)
        std::fclose(file);
    why = failed ? "it cannot be read to its end" : "";
    return !failed;
}

std::string where(const session_line& line) { return script_name + " line " + std::to_string(line.number); }

}  // namespace

void script_prepare(const run_context& run, const part_row& part)
{
    if (run.request.code != CMD_RUN)
        return;
    script_name = run.request.file_name;
    std::string why;
    if (!read_script(why)) {
        report_fatal("\n\tError: can't open file \"%s\"\n", script_name.c_str());
        report_reason(script_name + ": " + why);
        std::exit(told(RESULT_FAILED));
    }
    for (session_line& line : lines) {
        session_line_point(line);
        std::string out;
        if (const std::string problem = session_line_problem(line, part, out); !problem.empty()) {
            report_fatal("%s", out.c_str());
            report_reason(where(line) + ": " + problem);
            std::exit(told(RESULT_USAGE));
        }
    }
}

void script_command(run_context& run)
{
    session_begin();
    const cmd_request_record script = run.request;
    int status = 0;
    for (const session_line& line : lines) {
        status = session_line_perform(run, line);
        if (status == 0)
            continue;
        report_reason(where(line) + " failed: the script stops there");
        break;
    }
    run.request = script;
    note_result(status);
}

// A command that fails is told and the terminal goes on. The chip stays in
// programming mode between commands and is released at the end: quit,
// Ctrl-D, or a signal at the prompt (Ctrl-C, SIGTERM, SIGHUP), which then
// gives the run its status; a signal during a command holds the chip in
// reset, as it does in any run.
#include "cli/terminal.hpp"

#include <string>

#include "cli/command_table.hpp"
#include "cli/outcome.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "cli/session_lines.hpp"
#include "device/parts.hpp"
#include "device/programming.hpp"
#include "pc/line_input.hpp"

namespace {

bool session_only(cmd_code code) { return code == CMD_RUN || code == CMD_TERMINAL || code == CMD_DIAGNOSE; }

void help()
{
    report_text("\n\tCommands, as on the command line after the port word:\n");
    for (const cmd_entry& entry : command_table)
        if (!session_only(entry.code))
            report_text("\t  %-34s %s\n", entry.synopsis, entry.title);
    report_text("\t  %-34s %s\n\t  %-34s %s\n\t  %-34s %s\n\t  %-34s %s\n", "dump flash|eeprom [ADR0 [NUM]]",
                "shows the bytes, 16 a row", "poke flash|eeprom ADR BYTE...", "writes the bytes and reads them back",
                "help", "this list", "quit", "releases the chip and ends (so does Ctrl-D)");
}

// False when the line ends the terminal.
bool take_line(run_context& run, const std::string& text)
{
    session_line line = session_line_of(0, text);
    if (line.typed.empty())
        return true;
    session_line_point(line);
    if (line.lower[0].starts_with("qu"))
        return false;
    if (line.lower[0].starts_with("he")) {
        help();
        return true;
    }
    std::string out;
    if (const std::string problem = session_line_problem(line, *run.device.part, out); !problem.empty()) {
        report_fatal("%s", out.c_str());
        report_reason(problem);
        return true;
    }
    session_line_perform(run, line);
    return true;
}

}  // namespace

void terminal_command(run_context& run)
{
    device_context& device = run.device;
    session_begin();
    const cmd_request_record terminal = run.request;
    report_text("\n\tTerminal: commands as on the command line; help lists them, quit ends\n");
    // JSON lines keep standard output to themselves: no prompt among them.
    const std::string prompt = report_json() ? "" : program_name() + "> ";
    for (;;) {
        std::string text;
        int signal = 0;
        const line_input_status got = line_input_read(prompt.c_str(), text, signal);
        if (got == LINE_SIGNAL) {
            report_text("\n");
            leave_programming(device);
            run_exit(128 + signal);
        }
        if (got == LINE_END || !take_line(run, text))
            break;
    }
    report_text("\n");
    run.request = terminal;
}

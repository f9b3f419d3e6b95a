// A line names no port and no option: those are the run's, for every line.
// Its words are parsed as it comes, into the one request every command
// of the run reads. Chip Erase ends with RESET raised, so the chip is entered again
// after it.
#include "cli/session_lines.hpp"

#include "cli/command_table.hpp"
#include "cli/commands.hpp"
#include "cli/memory_words.hpp"
#include "cli/outcome.hpp"
#include "cli/reason.hpp"
#include "cli/word_notes.hpp"
#include "device/parts.hpp"
#include "device/programming.hpp"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool option_like(const std::string& word)
{
    int32_t value = 0;
    return word.size() > 1 && word[0] == '-' && !whole_number(word.c_str(), value);
}

const char* const SYNTAX_OUT = "\n\tError: command syntax\n";

// The request of `line`, its file names as typed.
void parse_line(const session_line& line, const part_row& part, cmd_request_record& request)
{
    request = cmd_request_record{CMD_SYNTAX_ERROR, NO_MEMORY, nullptr, 0, 0};
    parse_command(line.words, part, request);
    if (!cmd_is_request(request.code))
        return;
    if (request.file_name != nullptr)
        request.file_name = line.typed[1].c_str();
    if (request.optional_file_name != nullptr)
        request.optional_file_name = line.typed[2].c_str();
}

}  // namespace

session_line session_line_of(unsigned number, const std::string& text)
{
    session_line line{number, {}, {}, {}};
    size_t at = 0;
    for (;;) {
        while (at < text.size() && is_blank(text[at]))
            ++at;
        if (at == text.size() || text[at] == '#')
            break;
        const size_t start = at;
        while (at < text.size() && !is_blank(text[at]))
            ++at;
        line.typed.push_back(text.substr(start, at - start));
    }
    line.lower = line.typed;
    return line;
}

void session_line_point(session_line& line)
{
    line.words.clear();
    for (std::string& word : line.lower) {
        lower_case(word.data());
        line.words.push_back(word.data());
    }
}

std::string session_line_problem(const session_line& line, const part_row& part, std::string& out)
{
    out = SYNTAX_OUT;
    const char first = line.lower[0][0];
    if ((first >= '0' && first <= '9') || first == '*' || first == '?')
        return "\"" + line.typed[0] + "\": a line names no port: the run's is every line's";
    for (const std::string& word : line.typed)
        if (option_like(word))
            return "\"" + word + "\": options go before the port word and the command, for every line";
    if (memory_word_of(line.lower[0]) != MEMORY_WORD_NONE)
        return memory_word_problem(line.lower, part);
    cmd_request_record request = {CMD_SYNTAX_ERROR, NO_MEMORY, nullptr, 0, 0};
    const cmd_code code = parse_command(line.words, part, request);
    std::string why;
    if (code == CMD_SYNTAX_ERROR)
        why = syntax_reason(request);
    if (code == CMD_RANGE_ERROR) {
        out = "\n\tError: <adr0> not fit to range\n";
        why = "the addresses are beyond the memory";
    }
    if (code == CMD_RUN || code == CMD_TERMINAL || code == CMD_DIAGNOSE)
        why = line.typed[0] + " runs on its own, not as a line of a session";
    return why;
}

int session_line_perform(run_context& run, const session_line& line)
{
    device_context& device = run.device;
    if (memory_word_of(line.lower[0]) != MEMORY_WORD_NONE)
        return memory_word_perform(run.device, line.lower);
    parse_line(line, *run.device.part, run.request);
    note_words_read_in_part(line.words, line.typed);
    const cmd_code code = run.request.code;
    perform_command(run);
    const int status = session_command_status();
    if (status != 0 || code != CMD_ERASE_CHIP || enter_programming(device) == ENTRY_OK)
        return status;
    report_reason("after the erase the chip does not enter programming mode again");
    return RESULT_FAILED;
}

// A word that is its keyword or a shortening of it (erase, era, er, s, sign)
// is read in full and gets no note; nor does a number read to its end. What
// each command does and takes comes from its row of the command table.
#include "cli/word_notes.hpp"

#include <cstring>

#include "cli/command_table.hpp"
#include "cli/options.hpp"
#include "cli/reason.hpp"

namespace {

// Built by appending: g++ 12 under the sanitizers warns of an overlap in
// "..." + std::string that cannot happen. A note is no error: --quiet
// leaves it out.
void note(const std::string& typed, const std::string& taken)
{
    if (shared_options.quiet)
        return;
    std::string text = "\"";
    text += typed;
    text += "\" taken as ";
    text += taken;
    report_reason(text);
}

// The word is the keyword or a shortening of it.
bool spelt_out(const cmd_entry& entry, const char* word)
{
    const size_t length = std::strlen(word);
    return length <= std::strlen(entry.keyword) && std::strncmp(word, entry.keyword, length) == 0;
}

void note_command(const cmd_entry& entry, const char* word, const std::string& typed)
{
    if (spelt_out(entry, word))
        return;
    std::string taken = "\"";
    taken.append(entry.keyword, entry.match_len);
    taken += "\" (";
    taken += entry.title;
    taken += ")";
    note(typed, taken);
}

void note_number(const char* word, const std::string& typed)
{
    int32_t whole = 0;
    if (!whole_number(word, whole))
        note(typed, std::to_string(parse_number(word)));
}

// Options end at the programmer's first word, so one typed after it (sign
// --strict) would be read as a command, a file or a number.
constexpr const char* OPTION_PLACE = "options go before the port word and the command";

bool option_like(const char* word)
{
    return word[0] == '-' && word[1] != '\0' && (word[1] < '0' || word[1] > '9');
}

bool is_separator(const char* word) { return std::strcmp(word, "--") == 0; }

// Where the command's words after its word start in argv; argc when there
// are none (the port list, no command word).
int after_command_word(int argc, char* const* argv)
{
    if (argc < 2 || argv[1][0] == '?' || shared_options.ended_by_separator)
        return argc;
    const int command = command_word_index(const_cast<char**>(argv));
    return command < argc ? command + 1 : argc;
}

// "wf writes flash, we writes EEPROM": the rows whose word starts as `word`
// does, the commands a mistyped word most likely meant.
std::string near_commands(const char* word)
{
    std::string text;
    for (const cmd_entry& entry : command_table) {
        if (word[0] == '\0' || entry.keyword[0] != word[0])
            continue;
        if (!text.empty())
            text += ", ";
        text += std::string(entry.keyword) + " " + entry.title;
    }
    return text;
}

// "\"word\"", appended rather than added: g++ 12 warns falsely of an
// overlapping copy where a sanitizer build inlines the addition.
std::string in_quotes(const char* word)
{
    std::string text(1, '"');
    text.append(word).append(1, '"');
    return text;
}

std::string unknown_word(const char* word)
{
    const std::string quoted = in_quotes(word) + " is no command";
    if (option_like(word))
        return quoted + ": " + OPTION_PLACE;
    const std::string near = near_commands(word);
    return quoted + (near.empty() ? " (--help lists the commands)" : ": " + near);
}

// "wf takes a file name: wf FILE [ADR0 [NUM]]", a word past the keyword
// named first, since it may have meant another command (reset is re).
std::string too_few(const cmd_entry& entry, const char* word)
{
    std::string text = spelt_out(entry, word) ? std::string(entry.keyword)
                                              : in_quotes(word) + " is " +
                                                    entry.keyword + " (" + entry.title +
                                                    "), which";
    return text + " takes " + entry.needs + ": " + entry.synopsis;
}

std::string bad_value(syntax_fault fault, const cmd_entry& entry, const char* value)
{
    if (fault == SYNTAX_NOT_A_NUMBER)
        return in_quotes(value) + " is no number; " + entry.keyword + " takes " +
               entry.needs + ": " + entry.synopsis;
    return std::string(entry.keyword) + " " + value + ": a " +
           (entry.code == CMD_WRITE_LOCK_BYTE ? "lock" : "fuse") + " byte is 0 to 0xFF";
}

}  // namespace

void note_words_read_in_part(std::span<char* const> words, std::span<const std::string> typed)
{
    const cmd_entry* entry = words.empty() ? nullptr : command_find(words[0]);
    if (entry == nullptr || words.size() < 1 + entry->file_args)
        return;
    note_command(*entry, words[0], typed[0]);
    if (entry->bound == 0)
        return;
    for (size_t i = 1 + entry->file_args; i < words.size() && i < 3 + entry->file_args; ++i)
        note_number(words[i], typed[i]);
}

bool option_among_words(int argc, char* const* argv)
{
    const int first = after_command_word(argc, argv);
    for (int i = first; i < argc && !is_separator(argv[i]); ++i) {
        if (!option_like(argv[i]))
            continue;
        const std::string word = argv[i];
        report_reason("\"" + word + "\" after \"" + argv[first - 1] + "\": " + OPTION_PLACE +
                      " (./" + word + " or -- " + word + " names a file)");
        return true;
    }
    return false;
}

void drop_word_separator(int& argc, char** argv)
{
    for (int i = after_command_word(argc, argv); i < argc; ++i) {
        if (!is_separator(argv[i]))
            continue;
        for (int j = i; j < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        return;
    }
}

std::string syntax_reason(const cmd_request_record& request)
{
    const std::span<char* const> words = request.words;
    const cmd_entry* entry = request.entry;
    switch (request.fault) {
    case SYNTAX_NO_WORD:
        return "no command after the port word (--help lists the commands)";
    case SYNTAX_UNKNOWN_WORD:
        return unknown_word(words[0]);
    case SYNTAX_TOO_FEW:
        return too_few(*entry, words[0]);
    case SYNTAX_NOT_A_NUMBER:
    case SYNTAX_BYTE_RANGE:
        return bad_value(request.fault, *entry, words[1]);
    default:
        return "";
    }
}

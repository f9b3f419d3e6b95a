// A word that is its keyword or a shortening of it (erase, era, er, s, sign)
// is read in full and gets no note; nor does a number read to its end. An
// option typed after the programmer's first word is told where options go.
#include "cli/word_notes.hpp"

#include <cstring>

#include "cli/command_table.hpp"
#include "cli/reason.hpp"

namespace {

const char* command_title(cmd_code code)
{
    switch (code) {
    case CMD_ERASE_CHIP:
        return "erase the chip";
    case CMD_ERASE_EF:
    case CMD_ERASE_EEPROM:
        return "erase EEPROM";
    case CMD_WRITE_FLASH:
        return "write flash";
    case CMD_WRITE_EEPROM:
        return "write EEPROM";
    case CMD_READ_FLASH:
        return "read flash";
    case CMD_READ_EEPROM:
        return "read EEPROM";
    case CMD_VERIFY_FLASH:
        return "verify flash";
    case CMD_VERIFY_EEPROM:
        return "verify EEPROM";
    case CMD_LOCK_WRITE:
        return "lock writes";
    case CMD_LOCK_READ_WRITE:
        return "lock reads and writes";
    case CMD_SIGNATURE:
        return "read the signature";
    case CMD_CHECK:
        return "signature and blank check";
    case CMD_PROGRAM:
        return "erase, write and verify";
    default:
        return "reset the chip";
    }
}

// Built by appending: g++ 12 under the sanitizers warns of an overlap in
// "..." + std::string that cannot happen.
void note(const std::string& typed, const std::string& taken)
{
    std::string text = "\"";
    text += typed;
    text += "\" taken as ";
    text += taken;
    report_reason(text);
}

void note_command(const cmd_entry& entry, const char* word, const std::string& typed)
{
    const size_t length = std::strlen(word);
    if (length <= std::strlen(entry.keyword) && std::strncmp(word, entry.keyword, length) == 0)
        return;
    std::string taken = "\"";
    taken.append(entry.keyword, entry.match_len);
    taken += "\" (";
    taken += command_title(entry.code);
    taken += ")";
    note(typed, taken);
}

bool has_digit(const char* from, const char* to)
{
    for (const char* p = from; p < to; ++p)
        if (*p >= '0' && *p <= '9')
            return true;
    return false;
}

// Options end at the first programmer's word, so one typed after it (sign
// --strict) is read as a command, a number or not at all.
constexpr const char* OPTION_PLACE = "options go before the port word and the command";

bool option_like(const std::string& word)
{
    return word.size() > 1 && word[0] == '-' && (word[1] < '0' || word[1] > '9');
}

void note_number(const char* word, const std::string& typed)
{
    const char* end = nullptr;
    const int32_t value = parse_number(word, &end);
    if (*end == '\0' && has_digit(word, end))
        return;
    note(typed, std::to_string(value) + (option_like(typed) ? std::string(": ") + OPTION_PLACE : ""));
}

void note_left_out(std::span<const std::string> typed)
{
    for (const std::string& word : typed)
        if (option_like(word))
            report_reason("\"" + word + "\" left out: " + OPTION_PLACE);
}

}  // namespace

void note_words_read_in_part(std::span<char* const> words, std::span<const std::string> typed)
{
    const cmd_entry* entry = words.empty() ? nullptr : command_find(words[0]);
    if (entry == nullptr && !typed.empty() && option_like(typed[0]))
        report_reason("\"" + typed[0] + "\" is no command: " + OPTION_PLACE);
    if (entry == nullptr || words.size() < 1 + entry->file_args)
        return;
    note_command(*entry, words[0], typed[0]);
    const size_t read = 1 + entry->file_args + (entry->bound == 0 ? entry->optional_files : 2);
    for (size_t i = 1 + entry->file_args; i < words.size() && i < read && entry->bound != 0; ++i)
        note_number(words[i], typed[i]);
    if (read < typed.size())
        note_left_out(typed.subspan(read));
}

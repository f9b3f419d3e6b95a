// The command table, the parsed request and the number syntax of the words
// that give addresses and counts.
#pragma once

#include <cstdint>
#include <span>

#include "device/memory.hpp"
#include "device/parts.hpp"

// A fuse command's byte beside the part's fuse bytes 0 to 2: none (the
// listing), or the lock byte.
constexpr unsigned FUSE_BYTE_NONE = PART_MAX_FUSE_BYTES;
constexpr unsigned FUSE_BYTE_LOCK = PART_MAX_FUSE_BYTES + 1;

enum cmd_code : int {
    CMD_ERASE_CHIP = 1,
    CMD_WRITE_FLASH = 2,
    CMD_WRITE_EEPROM = 3,
    CMD_READ_FLASH = 4,
    CMD_READ_EEPROM = 5,
    CMD_VERIFY_FLASH = 6,
    CMD_VERIFY_EEPROM = 7,
    CMD_FUSES = 8,
    CMD_WRITE_FUSE = 9,
    CMD_LOCK_WRITE = 10,
    CMD_LOCK_READ_WRITE = 11,
    CMD_SIGNATURE = 12,
    CMD_CHECK = 13,
    CMD_RESET = 14,
    CMD_ERASE_EF = 15,
    CMD_ERASE_EEPROM = 16,
    CMD_PROGRAM = 17,
    CMD_WRITE_LOCK_BYTE = 18,
    CMD_DIAGNOSE = 19,
    CMD_SYNTAX_ERROR = 20,
    CMD_RANGE_ERROR = 21,
    CMD_NO_FUSES = 22,  // a fuse command for a part without the fuse byte it names
    CMD_RUN = 23,
    CMD_TERMINAL = 24,
    CMD_BATCH = 25,
};

// A code that is a command to perform, not one of the words' errors.
constexpr bool cmd_is_request(cmd_code code)
{
    return code != CMD_SYNTAX_ERROR && code != CMD_RANGE_ERROR && code != CMD_NO_FUSES;
}

// A row per command word: the memory its addresses are in and the memory
// whose size they keep below, both the part's, so that a command or a part
// is a row more, not a case. Its texts are the one source of what the usage
// text, the help and the reasons say of it.
struct cmd_entry {
    const char* keyword;
    unsigned match_len;
    unsigned file_args;
    cmd_code code;
    memory_name memory;  // MEMORY_NONE: the command names none
    memory_name bound;   // MEMORY_NONE: the command has no address range
    const char* title;     // what it does, after its word: "wf writes flash"
    const char* synopsis;  // its words: "wf FILE [ADR0 [NUM]]"
    // What its words must give, for the reason when too few do ("a file
    // name"); nullptr: it needs none.
    const char* needs;
    // Its lines of the usage text; nullptr: it has none (ec, a second word
    // for erase).
    const char* usage;
    // Its lines come after those the usage text always had.
    bool usage_added = false;
    unsigned optional_files = 0;  // file words that may follow those it needs (0 or 1)
    // The exit status is the result's with or without --strict, and a usage
    // error's 2.
    bool result_status = false;
    // The fuse commands: the byte written (FUSE_BYTE_NONE: none,
    // FUSE_BYTE_LOCK: the lock byte), and whether a byte value follows the
    // word.
    unsigned fuse = FUSE_BYTE_NONE;
    bool takes_value = false;
};

constexpr unsigned COMMAND_COUNT = 25;
extern const cmd_entry command_table[COMMAND_COUNT];

// Why the words are no request, for the reason that follows the syntax
// error.
enum syntax_fault : int {
    SYNTAX_NONE = 0,
    SYNTAX_NO_WORD,       // no command word after the port word
    SYNTAX_UNKNOWN_WORD,  // a word no row matches
    SYNTAX_TOO_FEW,       // the row's words are missing
    SYNTAX_NOT_A_NUMBER,  // a fuse command's value is no number
    SYNTAX_BYTE_RANGE,    // a fuse command's value is beyond 0 to 0xFF
};

struct cmd_request_record {
    cmd_code code;
    chip_memory memory;     // the row's, the part's size
    const char* file_name;  // nullptr when the command takes no file
    uint32_t adr0;
    uint32_t num;
    const char* optional_file_name = nullptr;  // nullptr when none was given
    bool result_status = false;  // the row's, also when its words were too few
    unsigned fuse = FUSE_BYTE_NONE;  // the row's
    uint8_t value = 0;               // a fuse command's byte value
    // For a syntax error: why, the row the command word matched (nullptr:
    // none) and the words as parsed, from the command word on.
    syntax_fault fault = SYNTAX_NONE;
    const cmd_entry* entry = nullptr;
    std::span<char* const> words{};
};

// The row a command word (lower-cased) matches, nullptr for none.
const cmd_entry* command_find(const char* word);

// Fills `request` from the words, words[0] the command word (there may be
// none), the addresses within `part`'s memories.
cmd_code parse_command(std::span<char* const> words, const part_row& part, cmd_request_record& request);

// C-style number: optional sign, 0x hex, 0b binary, leading-0 octal, decimal;
// stops at the first character that is no digit of the base; saturates.
int32_t parse_number(const char* word);
// The same, telling in `end` where the number stopped.
int32_t parse_number(const char* word, const char** end);

// True when the whole of `text` is one number of that syntax (a sign
// allowed, no white space, at least one digit); its value is then in `value`.
bool whole_number(const char* text, int32_t& value);

// The base the number at `p` is written in by its prefix (0x, 0b, a leading
// 0, else decimal), `p` moved past the prefix.
int number_base(const char*& p);

// Letters A to Z become a to z in place; every other byte stays.
void lower_case(char* word);

// Where the command word stands: 2 when argv[1] is a port word, else 1.
int command_word_index(char** argv);

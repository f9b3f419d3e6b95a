// Command words match on their first match_len characters only, so that
// abbreviations (er, s, c, rs) and longer words (erase, sign, check) agree.
#include "cli/command_table.hpp"

#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "pc/text.hpp"

// Sized by its rows, so that a row too few or too many is an error here
// instead of a zero row at the end. The usage text takes the lines of the
// rows in order, those it always had first, so that they read as they
// always did.
const cmd_entry command_table[] = {
    {"erase", 2, 0, CMD_ERASE_CHIP, MEMORY_NONE, MEMORY_NONE, "erases the chip", "erase", nullptr,
     "\n     ERASE  erase chip /flash,eeprom,lock bits/"},
    {"ec", 2, 0, CMD_ERASE_CHIP, MEMORY_NONE, MEMORY_NONE, "erases the chip", "ec", nullptr,
     nullptr},
    {"ef", 2, 0, CMD_ERASE_EF, MEMORY_EEPROM, MEMORY_EEPROM, "erases EEPROM", "ef [ADR0 [NUM]]",
     nullptr,
     "\n     EF [<adr0> [<num>]]"
     "\n        erase EEPROM as EE does /<num> bytes begin from <adr0>/",
     true},
    {"ee", 2, 0, CMD_ERASE_EEPROM, MEMORY_EEPROM, MEMORY_EEPROM, "erases EEPROM", "ee [ADR0 [NUM]]",
     nullptr,
     "\n     EE [<adr0> [<num>]]"
     "\n        erase EEPROM /<num> bytes begin from <adr0>/"},
    {"wf", 2, 1, CMD_WRITE_FLASH, MEMORY_FLASH, MEMORY_FLASH, "writes flash",
     "wf FILE [ADR0 [NUM]]", "a file name",
     "\n     WF <infile> [<adr0> [<num>]]"
     "\n        write to flash /from <infile> <num> bytes begin from <adr0>/"},
    {"we", 2, 1, CMD_WRITE_EEPROM, MEMORY_EEPROM, MEMORY_EEPROM, "writes EEPROM",
     "we FILE [ADR0 [NUM]]", "a file name",
     "\n     WE <infile> [<adr0> [<num>]]"
     "\n        write to EEPROM /from <infile> <num> bytes begin from <adr0>/"},
    {"rf", 2, 1, CMD_READ_FLASH, MEMORY_FLASH, MEMORY_FLASH, "reads flash", "rf FILE [ADR0 [NUM]]",
     "a file name",
     "\n     RF <outfile> [<adr0> [<num>]]"
     "\n        read from flash /from <adr0> <num> bytes and write to <outfile>/"},
    {"re", 2, 1, CMD_READ_EEPROM, MEMORY_EEPROM, MEMORY_EEPROM, "reads EEPROM",
     "re FILE [ADR0 [NUM]]", "a file name",
     "\n     RE <outfile> [<adr0> [<num>]]"
     "\n        read from EEPROM /from <adr0> <num> bytes and write to <outfile>/"},
    {"vf", 2, 1, CMD_VERIFY_FLASH, MEMORY_FLASH, MEMORY_FLASH, "verifies flash",
     "vf FILE [ADR0 [NUM]]", "a file name",
     "\n     VF <infile> [<adr0> [<num>]]"
     "\n        verify flash /compare <infile> <num> bytes with flash <adr0>/"},
    {"ve", 2, 1, CMD_VERIFY_EEPROM, MEMORY_EEPROM, MEMORY_EEPROM, "verifies EEPROM",
     "ve FILE [ADR0 [NUM]]", "a file name",
     "\n     VE <infile> [<adr0> [<num>]]"
     "\n        verify EEPROM /compare <infile> <num> bytes with EEPROM <adr0>/"},
    {"lw", 2, 0, CMD_LOCK_WRITE, MEMORY_NONE, MEMORY_NONE, "locks writes", "lw", nullptr,
     "\n     LW  lock write operation, read is possible"},
    {"lr", 2, 0, CMD_LOCK_READ_WRITE, MEMORY_NONE, MEMORY_NONE, "locks reads and writes", "lr",
     nullptr, "\n     LR  lock read and write operations"},
    {"sign", 1, 0, CMD_SIGNATURE, MEMORY_NONE, MEMORY_NONE, "reads the signature", "sign", nullptr,
     "\n     SIGN  read signature"},
    {"check", 1, 0, CMD_CHECK, MEMORY_NONE, MEMORY_NONE,
     "reads the signature and checks that the memories are blank", "check", nullptr,
     "\n     CHECK  check memory (empty or not)"},
    {"rst", 2, 0, CMD_RESET, MEMORY_NONE, MEMORY_NONE, "resets the chip", "rst", nullptr,
     "\n     RST reset chip"},
    {"program", 2, 1, CMD_PROGRAM, MEMORY_NONE, MEMORY_NONE, "erases, writes and verifies the chip",
     "program FLASH-IMAGE [EEPROM-IMAGE]", "a flash image and an optional EEPROM image",
     "\n     PROGRAM <flashfile> [<eepromfile>]"
     "\n        check the signature, erase, write and verify in one run",
     true, 1, true},
    {"fuses", 2, 0, CMD_FUSES, MEMORY_NONE, MEMORY_NONE, "reads the fuses and the lock byte",
     "fuses", nullptr, "\n     FUSES  read fuse bytes, lock byte and calibration bytes", true},
    {"fl", 2, 0, CMD_WRITE_FUSE, MEMORY_NONE, MEMORY_NONE, "writes the low fuse byte", "fl VALUE",
     "a byte value",
     "\n     FL <value>"
     "\n        write low fuse byte /<value> 0 to 0xFF, checked by safe mode/",
     true, 0, true, FUSE_LOW, true},
    {"fh", 2, 0, CMD_WRITE_FUSE, MEMORY_NONE, MEMORY_NONE, "writes the high fuse byte", "fh VALUE",
     "a byte value",
     "\n     FH <value>"
     "\n        write high fuse byte /<value> 0 to 0xFF, checked by safe mode/",
     true, 0, true, FUSE_HIGH, true},
    {"fx", 2, 0, CMD_WRITE_FUSE, MEMORY_NONE, MEMORY_NONE, "writes the extended fuse byte",
     "fx VALUE", "a byte value",
     "\n     FX <value>"
     "\n        write extended fuse byte /<value> 0 to 0xFF, checked by safe mode/",
     true, 0, true, FUSE_EXTENDED, true},
    {"lb", 2, 0, CMD_WRITE_LOCK_BYTE, MEMORY_NONE, MEMORY_NONE, "writes the lock byte", "lb VALUE",
     "a byte value",
     "\n     LB <value>"
     "\n        write lock byte /<value> 0 to 0xFF/",
     true, 0, true, FUSE_BYTE_LOCK, true},
    {"diagnose", 2, 0, CMD_DIAGNOSE, MEMORY_NONE, MEMORY_NONE, "finds why a setup fails",
     "diagnose", nullptr, "\n     DIAGNOSE  find why a setup fails /writes nothing to the chip/",
     true},
    {"run", 2, 1, CMD_RUN, MEMORY_NONE, MEMORY_NONE, "runs a file's commands in one entry", "run FILE",
     "a file name",
     "\n     RUN <file>"
     "\n        run the commands of <file>, a line each, in one entry /- reads standard input/",
     true, 0, true},
    {"terminal", 2, 0, CMD_TERMINAL, MEMORY_NONE, MEMORY_NONE, "takes commands typed at a prompt, in one entry",
     "terminal", nullptr, "\n     TERMINAL  commands typed at a prompt, in one entry /help lists them/", true},
    {"batch", 2, 1, CMD_BATCH, MEMORY_NONE, MEMORY_NONE, "programs chip after chip, with serial numbers and a log",
     "batch FLASH-IMAGE [EEPROM-IMAGE]", "a flash image and an optional EEPROM image",
     "\n     BATCH <flashfile> [<eepromfile>]"
     "\n        program chip after chip as PROGRAM does /--count, --serial, --batch-log/",
     true, 1, true},
};
static_assert(std::size(command_table) == COMMAND_COUNT, "a row for every command");

const cmd_entry* command_find(const char* word)
{
    const size_t length = std::strlen(word);
    for (const cmd_entry& entry : command_table)
        if (length >= entry.match_len && std::strncmp(word, entry.keyword, entry.match_len) == 0)
            return &entry;
    return nullptr;
}

namespace {

// A negative number counts down from the top of the addresses: its low 16
// bits (-1 is 0xFFFF, the end of the region) for a memory that 16 bits
// address, as they always were, its low 32 bits for a larger one. A
// positive one is itself, never its low bits (65536 is no address 0).
uint32_t address_word(const char* word, uint32_t bound)
{
    const int32_t value = parse_number(word);
    const auto bits = static_cast<uint32_t>(value);
    return value >= 0 || bound > 0x10000 ? bits : bits & 0xFFFF;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int number_base(const char*& p)
{
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        return 16;
    }
    if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) {
        p += 2;
        return 2;
    }
    if (p[0] == '0') {
        p += 1;
        return 8;
    }
    return 10;
}

namespace {

// The whole word a number from 0 to 0xFF; else why not.
syntax_fault byte_value(const char* word, uint8_t& value)
{
    int32_t n = 0;
    if (!whole_number(word, n))
        return SYNTAX_NOT_A_NUMBER;
    if (n < 0 || n > 0xFF)
        return SYNTAX_BYTE_RANGE;
    value = static_cast<uint8_t>(n);
    return SYNTAX_NONE;
}

// Every fuse command needs a part with fuses, a fuse write the byte it
// names, lb a paged part.
bool part_has_fuse(const cmd_entry& entry, const part_row& part)
{
    const unsigned bytes = part_fuse_layout(part).fuse_bytes;
    if (entry.code == CMD_WRITE_LOCK_BYTE)
        return part.paging != nullptr;
    return bytes != 0 && (entry.fuse == FUSE_BYTE_NONE || entry.fuse < bytes);
}

cmd_code no_request(cmd_request_record& request, syntax_fault fault)
{
    request.fault = fault;
    return CMD_SYNTAX_ERROR;
}

cmd_code fuse_lookup(const cmd_entry& entry, std::span<char* const> words, const part_row& part,
                     cmd_request_record& request)
{
    if (!part_has_fuse(entry, part))
        return CMD_NO_FUSES;
    if (!entry.takes_value)
        return entry.code;
    if (words.size() < 2)
        return no_request(request, SYNTAX_TOO_FEW);
    const syntax_fault fault = byte_value(words[1], request.value);
    return fault == SYNTAX_NONE ? entry.code : no_request(request, fault);
}

cmd_code lookup(std::span<char* const> words, const part_row& part, cmd_request_record& request)
{
    request.words = words;
    request.fault = SYNTAX_NONE;
    request.entry = nullptr;
    if (words.empty())
        return no_request(request, SYNTAX_NO_WORD);
    const cmd_entry* entry = command_find(words[0]);
    if (entry == nullptr)
        return no_request(request, SYNTAX_UNKNOWN_WORD);
    request.entry = entry;
    request.result_status = entry->result_status;
    if (words.size() < 1 + entry->file_args)
        return no_request(request, SYNTAX_TOO_FEW);
    request.fuse = entry->fuse;
    if (entry->code == CMD_FUSES || entry->takes_value)
        return fuse_lookup(*entry, words, part, request);
    const size_t args = entry->file_args;
    request.file_name = args == 1 ? words[1] : nullptr;
    request.optional_file_name =
        entry->optional_files == 1 && words.size() > 1 + args ? words[1 + args] : nullptr;
    request.memory = part_memory(part, entry->memory);
    const uint32_t bound = part_memory(part, entry->bound).size;
    if (bound == 0)
        return entry->code;
    request.adr0 = words.size() > 1 + args ? address_word(words[1 + args], bound) : 0;
    if (request.adr0 > bound - 1)
        return CMD_RANGE_ERROR;
    request.num = bound - request.adr0;
    if (words.size() > 2 + args) {
        const uint32_t v = address_word(words[2 + args], bound);
        if (v < request.num)
            request.num = v;
    }
    return entry->code;
}

}  // namespace

cmd_code parse_command(std::span<char* const> words, const part_row& part, cmd_request_record& request)
{
    request.code = lookup(words, part, request);
    return request.code;
}

int32_t parse_number(const char* word) { return parse_number(word, nullptr); }

int32_t parse_number(const char* word, const char** end)
{
    const char* p = word;
    while (is_space(*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    const int base = number_base(p);
    // Accumulate the magnitude, stopping once it is past every 32-bit value.
    int64_t magnitude = 0;
    for (int d = digit_value(*p); d < base; d = digit_value(*++p))
        if (magnitude <= INT64_C(0x100000000))
            magnitude = magnitude * base + d;
    if (end != nullptr)
        *end = p;
    if (negative)
        return magnitude > -static_cast<int64_t>(INT32_MIN) ? INT32_MIN
                                                           : static_cast<int32_t>(-magnitude);
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

bool whole_number(const char* text, int32_t& value)
{
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    const int base = number_base(p);
    bool digits = base == 8;  // its prefix, the leading 0, is a digit itself
    for (; digit_value(*p) < base; ++p)
        digits = true;
    if (!digits || *p != '\0')
        return false;
    value = parse_number(text);
    return true;
}

void lower_case(char* word)
{
    for (char* p = word; *p != '\0'; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
}

int command_word_index(char** argv)
{
    const char first = argv[1][0];
    return (first >= '0' && first <= '9') || first == '*' ? 2 : 1;
}

// Fuzz target: the number syntax, the lower-casing of the words, the port
// word, batch's list of ports (--ports), the place of the command word and
// the command lookup, each checked against a plain model of its rules.
// Input: words separated by NUL bytes.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/batch_ports.hpp"
#include "cli/command_table.hpp"
#include "cli/port_select.hpp"
#include "pc/pc_machine.hpp"

namespace {

constexpr size_t MAX_WORDS = 8;

[[noreturn]] void finding(const char* what, const std::string& word)
{
    std::fprintf(stderr, "finding: %s, word \"%s\"\n", what, word.c_str());
    std::abort();
}

// The value of an ASCII digit or letter, 36 for every other byte.
int model_digit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 36;
}

bool model_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// White space, a sign, the base from its prefix, digits while they are below
// the base; beyond 32 bits the value saturates by its sign.
int32_t model_number(const std::string& word)
{
    size_t i = 0;
    while (i < word.size() && model_space(static_cast<unsigned char>(word[i])))
        ++i;
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+'))
        negative = word[i++] == '-';
    const char next = i + 1 < word.size() ? word[i + 1] : '\0';
    int base = 10;
    if (i < word.size() && word[i] == '0') {
        base = next == 'x' || next == 'X' ? 16 : next == 'b' || next == 'B' ? 2 : 8;
        i += base == 8 ? 1 : 2;
    }
    uint64_t magnitude = 0;
    for (; i < word.size(); ++i) {
        const int digit = model_digit(static_cast<unsigned char>(word[i]));
        if (digit >= base)
            break;
        magnitude = std::min<uint64_t>(magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit),
                                       UINT64_C(1) << 32);
    }
    if (negative)
        return magnitude >= (UINT64_C(1) << 31) ? INT32_MIN : -static_cast<int32_t>(magnitude);
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

void check_number(const std::string& word)
{
    const char* end = nullptr;
    const int32_t value = parse_number(word.c_str(), &end);
    if (value != model_number(word))
        finding("parse_number differs from the number syntax", word);
    if (parse_number(word.c_str()) != value)
        finding("parse_number with and without the end differ", word);
    if (end < word.c_str() || end > word.c_str() + word.size())
        finding("parse_number stopped outside the word", word);
}

void check_lower_case(const std::string& word, const std::string& lowered)
{
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        const char expected = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lowered[i] != expected)
            finding("lower_case changed a byte other than A to Z", word);
    }
}

struct model_row {
    const char* keyword;
    size_t match_len;
    int file_args;
    cmd_code code;
    unsigned size;  // 0: no address range
};

constexpr model_row model_table[] = {
    {"erase", 2, 0, CMD_ERASE_CHIP, 0},   {"ec", 2, 0, CMD_ERASE_CHIP, 0},
    {"ef", 2, 0, CMD_ERASE_EF, 64},     {"ee", 2, 0, CMD_ERASE_EEPROM, 64},
    {"wf", 2, 1, CMD_WRITE_FLASH, 1024},  {"we", 2, 1, CMD_WRITE_EEPROM, 64},
    {"rf", 2, 1, CMD_READ_FLASH, 1024},   {"re", 2, 1, CMD_READ_EEPROM, 64},
    {"vf", 2, 1, CMD_VERIFY_FLASH, 1024}, {"ve", 2, 1, CMD_VERIFY_EEPROM, 64},
    {"lw", 2, 0, CMD_LOCK_WRITE, 0},      {"lr", 2, 0, CMD_LOCK_READ_WRITE, 0},
    {"sign", 1, 0, CMD_SIGNATURE, 0},     {"check", 1, 0, CMD_CHECK, 0},
    {"rst", 2, 0, CMD_RESET, 0},
    {"program", 2, 1, CMD_PROGRAM, 0},
    // The default part has no fuse bytes: every fuse word is refused so.
    {"fuses", 2, 0, CMD_NO_FUSES, 0},     {"fl", 2, 0, CMD_NO_FUSES, 0},
    {"fh", 2, 0, CMD_NO_FUSES, 0},        {"fx", 2, 0, CMD_NO_FUSES, 0},
    {"lb", 2, 0, CMD_NO_FUSES, 0},
    {"diagnose", 2, 0, CMD_DIAGNOSE, 0},
    {"run", 2, 1, CMD_RUN, 0},            {"terminal", 2, 0, CMD_TERMINAL, 0},
    {"batch", 2, 1, CMD_BATCH, 0},
};

const model_row* model_find(const std::string& word)
{
    for (const model_row& row : model_table)
        if (word.size() >= row.match_len &&
            word.compare(0, row.match_len, row.keyword, row.match_len) == 0)
            return &row;
    return nullptr;
}

// The lookup's rules, and the request it gives for a command with a code.
void check_command(int count, char** words)
{
    cmd_request_record request = {CMD_SYNTAX_ERROR, NO_MEMORY, nullptr, 0, 0};
    const cmd_code code = parse_command({words, static_cast<size_t>(count)}, default_part(), request);
    const std::string first = count > 0 ? words[0] : "";
    const model_row* row = count > 0 ? model_find(first) : nullptr;
    if (row == nullptr || count < 1 + row->file_args) {
        if (code != CMD_SYNTAX_ERROR)
            finding("parse_command found a command the table does not give", first);
        return;
    }
    if (row->size == 0) {
        if (code != row->code)
            finding("parse_command gave another command", first);
        const bool two_images = row->code == CMD_PROGRAM || row->code == CMD_BATCH;
        const char* optional = two_images && count > 2 ? words[2] : nullptr;
        if (two_images && request.optional_file_name != optional)
            finding("parse_command took program's second file wrongly", first);
        return;
    }
    const int a = row->file_args;
    // A negative number by its low 16 bits, one beyond them as the largest.
    const auto word_16 = [](const char* word) {
        const int32_t value = model_number(word);
        return value > 0xFFFF ? uint16_t{0xFFFF} : static_cast<uint16_t>(value);
    };
    const uint16_t adr0 = count > 1 + a ? word_16(words[1 + a]) : 0;
    if (adr0 > row->size - 1) {
        if (code != CMD_RANGE_ERROR)
            finding("parse_command took an address outside the region", first);
        return;
    }
    auto num = static_cast<uint16_t>(row->size - adr0);
    if (count > 2 + a)
        num = std::min(num, word_16(words[2 + a]));
    if (code != row->code || request.adr0 != adr0 || request.num != num ||
        request.file_name != (a == 1 ? words[1] : nullptr))
        finding("parse_command filled the request wrongly", first);
}

// A PC that only has a BIOS table, with a gap at LPT2.
class table_pc : public pc_machine {
public:
    void port_out(uint16_t, uint8_t) override {}
    uint8_t port_in(uint16_t) override { return 0xFF; }
    int_handler vector_get(uint8_t) override { return nullptr; }
    void vector_set(uint8_t, int_handler) override {}
    uint16_t lpt_base(unsigned n) override { return n >= 1 && n <= 4 ? bios[n - 1] : 0; }
    bool lpt_extended(uint16_t) const override { return false; }

    static constexpr uint16_t bios[4] = {0x378, 0, 0x3BC, 0x278};
};

// "?" names none; a word that starts with a digit is a typed address when it
// holds "0x" (none beyond 16 bits), else the LPT of its first digit from 1 to 4; any other word
// takes the first port the BIOS found.
uint16_t model_port(const std::string& word)
{
    const char first = word.empty() ? '\0' : word[0];
    if (first == '?')
        return 0;
    if (first < '0' || first > '9')
        return table_pc::bios[0];
    if (word.find("0x") != std::string::npos) {
        const int32_t address = model_number(word);
        return address > 0 && address <= 0xFFFF ? static_cast<uint16_t>(address) : 0;
    }
    const size_t digit = word.find_first_of("1234");
    return digit == std::string::npos ? 0 : table_pc::bios[word[digit] - '1'];
}

void check_port_word(const std::string& word)
{
    table_pc pc;
    pc_install(&pc);
    const uint16_t base = port_for_word(word.c_str());
    pc_install(nullptr);
    if (base != model_port(word))
        finding("port_for_word chose another port", word);
}

// An item of --ports: 1 to 4, or 0x and hex digits (any case) for an
// address from 1 to 0xFFFF.
bool model_port_item(std::string item)
{
    if (item.size() == 1 && item[0] >= '1' && item[0] <= '4')
        return true;
    for (char& c : item)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (item.size() < 3 || item.compare(0, 2, "0x") != 0)
        return false;
    for (size_t i = 2; i < item.size(); ++i)
        if (model_digit(static_cast<unsigned char>(item[i])) >= 16)
            return false;
    const int32_t value = model_number(item);
    return value > 0 && value <= 0xFFFF;
}

// At most BATCH_MOST_PORTS items between commas, each a port.
bool model_port_list(const std::string& value)
{
    size_t items = 1;
    size_t start = 0;
    for (size_t comma = value.find(','); ; comma = value.find(',', start)) {
        if (!model_port_item(value.substr(start, comma == std::string::npos ? comma : comma - start)))
            return false;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
        ++items;
    }
    return items <= BATCH_MOST_PORTS;
}

void check_port_list(const std::string& word)
{
    std::string error;
    std::string ports;
    const bool taken = option_ports(ports, word, error) == 0;
    if (taken != model_port_list(word))
        finding(taken ? "--ports took a list that is none" : "--ports refused a list of ports", word);
    if (!taken && error.rfind("--ports: ", 0) != 0)
        finding("--ports refused without naming itself", word);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0)
            words.back().push_back(static_cast<char>(data[i]));
        else if (words.size() < MAX_WORDS)
            words.emplace_back();
        else
            break;
    }
    std::vector<std::string> lowered = words;
    std::vector<char*> argv = {const_cast<char*>("lpt1200")};
    for (size_t i = 0; i < words.size(); ++i) {
        check_number(words[i]);
        lower_case(lowered[i].data());
        check_lower_case(words[i], lowered[i]);
        argv.push_back(lowered[i].data());
    }
    argv.push_back(nullptr);

    check_port_word(lowered[0]);
    check_port_list(words[0]);
    const int index = command_word_index(argv.data());
    const char first = lowered[0].empty() ? '\0' : lowered[0][0];
    if (index != ((first >= '0' && first <= '9') || first == '*' ? 2 : 1))
        finding("command_word_index chose the wrong word", lowered[0]);
    const int count = static_cast<int>(argv.size()) - 1 - index;
    check_command(count, argv.data() + index);
    return 0;
}

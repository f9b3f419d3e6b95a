// A dump without a count shows at most 256 bytes, a screenful of rows.
// Flash is only programmed from 1 to 0 without an erase, so a poke over
// bytes already written may read back otherwise, which it says.
#include "cli/memory_words.hpp"

#include <algorithm>
#include <cstdio>

#include "cli/command_table.hpp"
#include "cli/outcome.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "device/memory.hpp"
#include "pc/text.hpp"

namespace {

using address = decltype(chip_memory::size);

constexpr unsigned DUMP_DEFAULT = 256;
constexpr unsigned ROW = 16;

const char* const DUMP_USE = "dump flash|eeprom [ADR0 [NUM]]";
const char* const POKE_USE = "poke flash|eeprom ADR BYTE...";

struct memory_words {
    memory_word word;
    memory_name memory;
    unsigned adr0;
    std::vector<uint8_t> bytes;  // poke's
    unsigned num;
};

bool number_word(const std::string& text, unsigned top, unsigned& value)
{
    int32_t number = 0;
    if (!whole_number(text.c_str(), number) || number < 0 || static_cast<unsigned>(number) > top)
        return false;
    value = static_cast<unsigned>(number);
    return true;
}

std::string memory_of(const std::string& word, memory_name& memory)
{
    if (word.starts_with("f"))
        memory = MEMORY_FLASH;
    else if (word.starts_with("e"))
        memory = MEMORY_EEPROM;
    else
        return "\"" + word + "\" is neither flash nor eeprom";
    return "";
}

std::string dump_words(const std::vector<std::string>& words, const part_row& part, memory_words& m)
{
    const unsigned size = part_memory(part, m.memory).size;
    m.adr0 = 0;
    if (words.size() > 2 && !number_word(words[2], size - 1, m.adr0))
        return "\"" + words[2] + "\" is no address of the memory";
    m.num = std::min(DUMP_DEFAULT, size - m.adr0);
    if (words.size() > 3 && !number_word(words[3], size - m.adr0, m.num))
        return "\"" + words[3] + "\" bytes from " + std::to_string(m.adr0) + " go beyond the memory";
    return words.size() > 4 ? "too many words" : "";
}

std::string poke_words(const std::vector<std::string>& words, const part_row& part, memory_words& m)
{
    const unsigned size = part_memory(part, m.memory).size;
    if (words.size() < 4)
        return "too few words";
    if (!number_word(words[2], size - 1, m.adr0))
        return "\"" + words[2] + "\" is no address of the memory";
    for (size_t i = 3; i < words.size(); ++i) {
        unsigned byte = 0;
        if (!number_word(words[i], 0xFF, byte))
            return "\"" + words[i] + "\" is no byte (0 to 0xFF)";
        m.bytes.push_back(static_cast<uint8_t>(byte));
    }
    m.num = static_cast<unsigned>(m.bytes.size());
    return m.adr0 + m.num > size ? "the bytes go beyond the memory's end" : "";
}

std::string words_of(const std::vector<std::string>& words, const part_row& part, memory_words& m)
{
    m.word = memory_word_of(words[0]);
    const char* use = m.word == MEMORY_WORD_DUMP ? DUMP_USE : POKE_USE;
    std::string why = words.size() < 2 ? "too few words" : memory_of(words[1], m.memory);
    if (why.empty())
        why = m.word == MEMORY_WORD_DUMP ? dump_words(words, part, m) : poke_words(words, part, m);
    return why.empty() ? why : why + ": " + use;
}

const char* memory_title(memory_name memory) { return memory == MEMORY_FLASH ? "flash" : "EEPROM"; }

// A row: its address, 16 bytes in hex, then as text (a dot for what does
// not print).
void print_row(unsigned at, const uint8_t* bytes, unsigned count)
{
    report_text("\t%s ", hex_text(at, 4).c_str());
    for (unsigned i = 0; i < ROW; ++i) {
        if (i < count)
            report_text(" %s", hex_text(bytes[i], 2).c_str());
        else
            report_text("   ");
    }
    report_text("  ");
    for (unsigned i = 0; i < count; ++i)
        report_text("%c", bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.');
    report_text("\n");
}

int dump(device_context& device, const memory_words& m)
{
    const chip_memory memory = part_memory(*device.part, m.memory);
    step_begin({"dump", region_word(memory.region), nullptr, m.adr0, m.num}, "\n\tDump %s: adr0=%u, num=%u ... ",
               memory_title(m.memory), m.adr0, m.num);
    std::vector<uint8_t> bytes(m.num);
    const block_status r = read_block(device, bytes, static_cast<address>(m.adr0), memory.region);
    if (r != BLOCK_READ_FAILED)
        step_bytes("bytes", bytes);
    chip_result(device, r == BLOCK_READ_FAILED ? 1 : 0);
    if (r == BLOCK_READ_FAILED)
        return RESULT_FAILED;
    for (unsigned at = 0; at < m.num; at += ROW)
        print_row(m.adr0 + at, bytes.data() + at, std::min(ROW, m.num - at));
    return 0;
}

int poke(device_context& device, const memory_words& m)
{
    const chip_memory memory = part_memory(*device.part, m.memory);
    step_begin({"poke", region_word(memory.region), nullptr, m.adr0, m.num}, "\n\tPoke %s: adr0=%u, num=%u ... ",
               memory_title(m.memory), m.adr0, m.num);
    const auto adr0 = static_cast<address>(m.adr0);
    if (write_block(device, m.bytes, adr0, memory.region) != 0) {
        chip_result(device, 1);
        return RESULT_FAILED;
    }
    std::vector<uint8_t> read(m.num);
    const block_status r = verify_block(device, m.bytes, read, adr0, memory.region);
    result_line(r == BLOCK_READ_FAILED || r == BLOCK_DIFFER ? 1 : 0);
    if (r == BLOCK_READ_FAILED) {
        report_transfer_failure(device);
        return RESULT_FAILED;
    }
    if (r != BLOCK_DIFFER)
        return 0;
    for (unsigned i = 0; i < m.num; ++i)
        if (read[i] != m.bytes[i]) {
            report_reason("the byte at 0x" + hex_text(m.adr0 + i, 4) + " reads back 0x" + hex_text(read[i], 2) +
                          " after 0x" + hex_text(m.bytes[i], 2) + " was written" +
                          (m.memory == MEMORY_FLASH ? " (flash takes 1 to 0 only: erase first)" : ""));
            break;
        }
    return RESULT_DIFFERENT;
}

}  // namespace

memory_word memory_word_of(const std::string& word)
{
    if (word.starts_with("du"))
        return MEMORY_WORD_DUMP;
    return word.starts_with("po") ? MEMORY_WORD_POKE : MEMORY_WORD_NONE;
}

std::string memory_word_problem(const std::vector<std::string>& words, const part_row& part)
{
    memory_words m{};
    return words_of(words, part, m);
}

int memory_word_perform(device_context& device, const std::vector<std::string>& words)
{
    memory_words m{};
    if (!words_of(words, *device.part, m).empty())
        return RESULT_USAGE;
    return m.word == MEMORY_WORD_DUMP ? dump(device, m) : poke(device, m);
}

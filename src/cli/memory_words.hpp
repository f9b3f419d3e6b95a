// The words only a session has for a memory: dump shows its bytes, poke
// writes bytes given on the line, no file needed.
#pragma once

#include <string>
#include <vector>

#include "device/device_context.hpp"

enum memory_word { MEMORY_WORD_NONE, MEMORY_WORD_DUMP, MEMORY_WORD_POKE };

// The word a line starts with (lower-cased), matched on two letters.
memory_word memory_word_of(const std::string& word);

// Why `words` (lower-cased, the word first) are no dump or poke of `part`;
// empty when they are one.
std::string memory_word_problem(const std::vector<std::string>& words, const part_row& part);

// dump flash|eeprom [ADR0 [NUM]]: the bytes in rows of 16, hex and text.
// poke flash|eeprom ADR BYTE...: the bytes written and read back. The status
// as --strict gives it.
int memory_word_perform(device_context& device, const std::vector<std::string>& words);

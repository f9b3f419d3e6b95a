// What the text image formats (Intel HEX, Motorola S-records) share: their
// lines as editors and toolchains write them, and bytes as pairs of
// hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "image/placing.hpp"

// A text file read one line at a time, so a large one costs no memory.
struct text_lines {
    std::FILE* file = nullptr;
    unsigned number = 0;  // the line last given, from 1
};

// Longer than any record of either format; a longer line is cut there.
constexpr size_t TEXT_LINE_LIMIT = 1024;

// The next line without its end (LF, CR LF or CR) and without the spaces and
// tabs around it; a UTF-8 byte order mark before the first is skipped. False
// at the end of the file.
bool next_text_line(text_lines& lines, std::string& line);

// The first line with anything on it, from the file's start, and its
// number; empty when there is none.
std::string first_text_line(std::FILE* file, unsigned& number);

// Parses one line, not empty, as a record and takes it into `reading`;
// false with `why`.
using take_record_fn = bool (*)(std::string_view line, unsigned number, void* reading,
                                std::string& why);

// Reads `file` from its start to its end, a record on each line with
// anything on it, until `ended` says the end record came; the end record is
// named `end_name` in a reason. 0, or 1 with `reason` ("line 3: ..."), the
// placing's refusal included.
int read_record_lines(std::FILE* file, take_record_fn take, void* reading, const bool& ended,
                      const char* end_name, const image_placing& placing, std::string& reason);

// True when every character of `digits` is a hexadecimal digit, and there is one.
bool all_hex_digits(std::string_view digits);

// `digits` as bytes, two digits each, into `out` (room for `digits`' half).
// False with `why` for a character that is no digit or an odd count.
bool parse_hex_bytes(std::string_view digits, uint8_t* out, size_t& count, std::string& why);

// Two upper-case digits of the low byte: a checksum's sum wraps at 0x100.
std::string hex_byte(unsigned value);

// A character of a file as a message shows it: 'x', or byte 0x1B.
std::string shown_char(char c);

std::string at_line(unsigned line);

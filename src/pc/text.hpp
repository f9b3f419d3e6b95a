// The text of numbers that every layer shares: one hexadecimal formatter and
// one digit parser, so that an address or a byte reads the same wherever it
// is written or read.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// `value` in upper-case hexadecimal, at least `digits` digits (zeros in
// front), without a prefix.
std::string hex_text(unsigned long value, int digits);

// Each byte as two hexadecimal digits, a space between them: "1E 90 01".
std::string bytes_text(std::span<const uint8_t> bytes);

// The value of an ASCII digit or letter as a digit of a number (0 to 35),
// 36 for any other byte.
int digit_value(char c);

// The operations on the chip as a whole: Chip Erase, Write Lock Bits and the
// signature bytes.
#pragma once

#include <cstdint>

int chip_erase();
int write_lock_bits(uint8_t first_byte, uint8_t lock_byte);
int read_signature(uint8_t* buffer);

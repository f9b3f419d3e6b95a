// ELF files as avr-ld and avr-gcc write them (32-bit, little-endian, for
// the AVR), read through elfutils' libelf: the contents of each loadable
// segment at its load (physical) address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "image/placing.hpp"

constexpr size_t ELF_MAGIC_SIZE = 4;

// True when the file's first `count` bytes start with the ELF magic number.
bool elf_magic(const uint8_t* first, size_t count);

// Reads the ELF file `file` into `placing`. 0, or 1 with `reason`: another
// machine's file, a 64-bit or big-endian one, one cut short, one with
// nothing to load, or contents the memories cannot hold.
int elf_read(std::FILE* file, image_placing& placing, std::string& reason);

// The serial programming instruction set as the AT90S1200 and the parts
// that program its way decode it: the bits that select each instruction, the
// further bits the instruction table fixes, where the addresses lie, and how
// the log describes an instruction.
// Written from the datasheet apart from the programmer's own table
// (device/instructions.hpp) on purpose: the model is the oracle the
// programmer is tested against, so the two must not share a mistake.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/sim/chip_parts.hpp"
#include "pc/text.hpp"

using frame_bytes = std::array<uint8_t, 4>;  // byte 0 first on the wire

enum class chip_op {
    unknown,
    enable,
    erase,
    read_flash,
    write_flash,
    read_eeprom,
    write_eeprom,
    write_lock,
    read_signature,
};

chip_op decode(const frame_bytes& b);

bool is_read(chip_op op);
// Memory and lock bit writes: each starts a write cycle.
bool is_write(chip_op op);

// Byte indexes in `part`'s memories; the address bits above them are not
// wired.
unsigned flash_index(const frame_bytes& b, const sim_part& part);
unsigned eeprom_index(const frame_bytes& b, const sim_part& part);
unsigned signature_index(const frame_bytes& b);

// In Write Lock Bits a 0 programs the bit.
bool programs_lb1(const frame_bytes& b);
bool programs_lb2(const frame_bytes& b);

// "20 00 05 55 Read Program Memory word 0x005 low", followed, when bits the
// table fixes are not as fixed, by " (byte 1 bit 0 should be 0)".
std::string describe(const frame_bytes& b, const sim_part& part);

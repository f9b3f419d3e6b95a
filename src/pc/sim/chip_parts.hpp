// The parts the simulated socket takes, one row each: the chips whose serial
// programming works as the AT90S1200's does, a byte per instruction, with
// their own signatures, memories and write cycles, and whether Programming
// Enable echoes. Written from the datasheets apart from the programmer's
// part table (device/parts.hpp) on purpose: the model is the oracle the
// programmer is tested against, so the two must not share a mistake.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// A write cycle and a Chip Erase at supplies from `from_mv` up to the row
// above; the last row holds below it too.
struct sim_supply_cycles {
    uint32_t from_mv;
    uint64_t write_ns;
    uint64_t erase_ns;
};

// A speed grade: the fastest clock and the supplies it works at.
struct sim_grade {
    unsigned grade;  // as --chip-grade takes it
    uint32_t clock_max_hz;
    uint32_t supply_min_mv;
    uint32_t supply_max_mv;
};

struct sim_part {
    const char* name;   // as --chip-part takes it
    const char* title;  // as the log names it
    std::array<uint8_t, 3> signature;
    unsigned flash_bytes;
    unsigned eeprom_bytes;
    // In step, the chip shifts out byte 1 of Programming Enable (0x53)
    // while it takes byte 2, before the instruction is complete; the
    // AT90S1200 drives MISO only once it has taken the instruction.
    bool echoes_enable;
    // What a read of the flash byte being written answers until it is done.
    uint8_t flash_poll;
    std::span<const sim_supply_cycles> cycles;  // highest supply first
    uint32_t lowest_tabulated_mv;  // cycles below it are reckoned; 0: none is
    std::span<const sim_grade> grades;  // the first is the default's
};

// Room for the largest memories of any part.
constexpr unsigned SIM_MAX_FLASH = 8192;
constexpr unsigned SIM_MAX_EEPROM = 512;

// The AT90S1200: the socket's part unless told otherwise.
const sim_part& sim_default_part();
// nullptr when no row has the name or the signature.
const sim_part* sim_part_named(const std::string& name);
const sim_part* sim_part_signed(std::span<const uint8_t, 3> signature);
// "at90s1200, at90s2313, ...", for a message.
std::string sim_part_names();

// What persists between runs of the simulator: the chip's memories and lock
// bits and the levels the parallel port's registers were left at. The sizes
// are the model's own, apart from the programmer's FLASH_SIZE and
// EEPROM_SIZE on purpose: the model is the oracle the programmer is tested
// against.
#pragma once

#include <array>
#include <cstdint>

constexpr unsigned SIM_FLASH_SIZE = 1024;
constexpr unsigned SIM_EEPROM_SIZE = 64;

struct chip_state {
    std::array<uint8_t, SIM_FLASH_SIZE> flash;  // byte 2w is the low byte of word w
    std::array<uint8_t, SIM_EEPROM_SIZE> eeprom;
    bool lb1 = false;  // lock bit 1 programmed: no more writes
    bool lb2 = false;  // lock bit 2 programmed: with lb1, no reads either
    uint8_t data_latch = 0x00;  // the data register as last written
    uint8_t ctrl_latch = 0x0C;  // the control register as last written
};

// A new chip: every byte 0xFF, no lock bit, the port as a booted PC leaves it.
chip_state blank_chip_state();

// The images the benchmarks' program runs write and the floor of each run:
// for the AT90S1200 the example as the assembler wrote it, the same padded
// to the whole flash with 0xFF bytes and 1 KiB of random bytes; for the
// ATmega328P 32 KiB of random bytes for its flash and 1 KiB for its EEPROM;
// the random bytes none of them 0xFF, so every byte is written.
#pragma once

#include <string>
#include <vector>

#include "program_floor.hpp"

struct program_bench_run {
    const char* name;
    std::vector<std::string> words;  // program and its images, files program_images_write makes
    program_shape shape;
};

// On the AT90S1200 at the simulator's 4 MHz.
extern const program_bench_run PROGRAM_BLINK;
extern const program_bench_run PROGRAM_PADDED;
extern const program_bench_run PROGRAM_RANDOM;
// The paged parts as they ship (1 MHz), and the ATmega328P at 8 MHz.
extern const program_bench_run PROGRAM_MEGA_1MHZ;
extern const program_bench_run PROGRAM_MEGA_8MHZ;
extern const program_bench_run PROGRAM_TINY_BLINK;
extern const program_bench_run PROGRAM_MEGA_EEPROM;
// wf of the 32 KiB image on an erased ATmega328P as shipped, and rf of it back.
extern const program_bench_run MEGA_WF;
extern const program_bench_run MEGA_RF;

// Writes the images into `dir`; false when the example cannot be read.
bool program_images_write(const std::string& dir);

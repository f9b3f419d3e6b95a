// The images the benchmarks' program runs write: the example as the
// assembler wrote it, the same padded to the whole flash with 0xFF bytes,
// and 1 KiB of random bytes, none of them 0xFF, so every byte is written.
// Each run's floor is the protocol's least time for it: entry, Chip Erase,
// each byte's write instruction and the chip's write time, the verify's
// reads (a written byte's confirming read among them) and the end pulse.
#pragma once

#include <string>

#include "floor_model.hpp"

struct program_bench_run {
    const char* name;
    const char* image;  // a file program_images_write makes
    command_shape shape;
};

constexpr program_bench_run PROGRAM_BLINK = {"program blink.hex", "blink.hex", {32, 32, 1}};
constexpr program_bench_run PROGRAM_PADDED = {"program blink 1 KiB", "blink-1k.bin", {1024, 32, 1}};
constexpr program_bench_run PROGRAM_RANDOM = {"program random 1 KiB", "random-1k.bin", {1024, 1024, 1}};

// Writes the three images into `dir`; false when the example cannot be read.
bool program_images_write(const std::string& dir);

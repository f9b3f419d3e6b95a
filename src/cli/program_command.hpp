// The program command: a flash image and an optional EEPROM image put on the
// chip in one run, checked at every step, its result the exit status. A
// toolchain's whole-program file (ELF, or HEX or S-records with the EEPROM's
// addresses) gives the EEPROM image too when none is named.
#pragma once

#include "cli/fuse_plan.hpp"
#include "cli/run_context.hpp"

// Loads and checks both images, judges the signature, erases the chip,
// writes every byte the erase did not leave as the image has it and
// compares every byte of both images, stopping at the first step that fails.
void program_command(run_context& run);
// The same for one chip: 0 when every step passed, else the result it came
// to. `after_images`, when given, is a step of its own once both images
// verified, before the fuse bytes and the lock byte (which may forbid
// writing): false fails the chip there.
int program_chip(run_context& run, bool (*after_images)(run_context&) = nullptr);
// The fuse bytes and lock byte program_chip writes after the images, from
// --fuses, --lock and the image's file, once it has loaded the file.
fuse_plan program_fuse_plan();

// What the trap is told through the environment: where the adapter sits
// (LPT1200_TRAP_BASE; a list of bases for the workers of a batch on several
// ports, each process taking the one it first asks for), the chip's state file (LPT1200_TRAP_CHIP), the chip's
// event log (LPT1200_TRAP_LOG) and the simulator's fault options
// (LPT1200_TRAP_FAULT), each checked in full.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/sim/sim_pc.hpp"

// The variables as found; nullptr for one that is not set.
struct trap_environment {
    const char* base = nullptr;
    const char* chip = nullptr;
    const char* log = nullptr;
    const char* fault = nullptr;
};

trap_environment trap_environment_read();

struct trap_config {
    sim_config models;           // the adapter's base (or none), the chip, its clock, the faults
    std::string chip_path;       // the simulator's default file unless named
    bool chip_default = true;    // the default file, whose folder is ours to make
    std::string log_path;        // empty: no log
    chip_sequence sequence;      // LPT1200_TRAP_FAULT's --chip-sequence; empty: one chip
    std::vector<uint16_t> bases; // more than one: LPT1200_TRAP_BASE's list, none chosen yet
};

// 0: `config` filled, the defaults where a variable is not set. 1: `error`
// says what is wrong, in one line naming the variable.
int trap_config_parse(const trap_environment& env, trap_config& config, std::string& error);

// Of a list of bases, the one among the `count` ports from `first` that the
// process asks for first (the list's first when none is), with the chip
// file and the log of that base alone (FILE.0x278), and every Nth chip of
// the sequence for the Nth base; with one base, nothing changes.
void trap_config_choose(trap_config& config, unsigned long first, unsigned long count);

// The commands: each carries out the parsed request on a chip in programming
// mode and prints its lines, noting its result for the exit status.
#pragma once

#include "cli/run_context.hpp"

// The output of rf and re made ready before the chip is touched: one that
// cannot take the data read ends the run there, when nothing is lost yet.
void open_output(const cmd_request_record& request);

// Buffers for the run's part's largest memory, cleared, before the first
// command.
void allocate_buffers(device_context& device);

// Carries out the run's request; a request that cannot run (a syntax or range
// error, a file that cannot be loaded) ends the run.
void perform_command(run_context& run);

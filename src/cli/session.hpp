// Several commands in one entry into programming mode: the lines of a file
// (run FILE; run - reads standard input), each in the words of the command
// line after the port word.
#pragma once

#include "cli/run_context.hpp"
#include "device/parts.hpp"

// Before the chip is touched: the script of the run's `run` command read and
// each line's words checked for `part`, so that a line that is no command ends the run
// (status 2) with its line named, before anything is sent.
void script_prepare(const run_context& run, const part_row& part);

// The lines one by one; the first that fails stops the script, its line
// named, its status (as --strict gives it) the run's.
void script_command(run_context& run);

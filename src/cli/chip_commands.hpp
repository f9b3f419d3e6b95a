// The commands that work the chip as a whole, with no file and no buffer:
// the erases, the lock bits and the reset.
#pragma once

#include "cli/run_context.hpp"

void erase_memory_command(run_context& run);
void erase_chip_command(run_context& run);
void lock_write_command(run_context& run);
void lock_read_write_command(run_context& run);
void reset_command(run_context& run);

// The terminal command: commands typed at a prompt, in one entry into
// programming mode.
#pragma once

#include "cli/run_context.hpp"

void terminal_command(run_context& run);

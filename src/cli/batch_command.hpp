// The batch command: chip after chip in the socket, each programmed as the
// program command does, given its serial number, logged and told PASS or
// FAIL, until --count good chips or Ctrl-C between chips.
#pragma once

#include "cli/run_context.hpp"

void batch_command(run_context& run);

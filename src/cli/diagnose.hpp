// The diagnose command, which finds why a setup fails, and the search for
// the chip's clock that --sck-delay auto runs before a command.
#pragma once

#include <cstdint>
#include <string>

#include "cli/run_context.hpp"

// True when `words` (argv[0], then the programmer's words) ask for
// diagnose; the words are left as they are.
bool diagnose_asked(int argc, char* const* argv);

// Checks the port, the adapter, the chip, its clock, its part and the link,
// in that order, up to the first that fails, and says what to do; ends the
// run with status 0 when every check held, else 1. Writes nothing to the chip.
[[noreturn]] void diagnose_run(run_context& run);

// The port at `base` that the platform would not give the run, for
// diagnose: the first check failed, and `why` says why. Ends the process
// with status 1.
[[noreturn]] void diagnose_refused(uint16_t base, const std::string& why);

// The search of diagnose's clock check before a command: the delay found,
// twice over for a margin, becomes the run's, and stderr says so.
void sck_delay_auto(device_context& device);

// Runs a built program with the port trap preloaded (and, in a sanitizer
// build, the sanitizer's runtime before it, which must come first).
#pragma once

#include <string>
#include <vector>

#include "support/child_process.hpp"

// Runs `argv` with LD_PRELOAD set for the trap and `env` added
// ("LPT1200_TRAP_CHIP=...", ...), in `cwd` when non-empty.
child_result run_trapped(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& cwd = "",
                         const std::function<void(pid_t, const std::string&)>& watcher = {});

// The built lpt1200 under the trap with the chip file `chip` and the event
// log `log`, the programmer's `words` run in `cwd`.
child_result run_lpt1200_trapped(const std::vector<std::string>& words, const std::string& chip,
                                 const std::string& log, const std::string& cwd = "",
                                 const std::vector<std::string>& env = {});

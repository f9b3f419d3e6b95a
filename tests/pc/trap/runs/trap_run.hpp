// Runs a built program with the port trap preloaded (and, in a sanitizer
// build, the sanitizer's runtime before it, which must come first).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/child_process.hpp"

using run_watcher = std::function<void(pid_t, const std::string&)>;

// Runs `argv` with LD_PRELOAD set for the trap and `env` added
// ("LPT1200_TRAP_CHIP=...", ...), in `cwd` when non-empty.
child_result run_trapped(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& cwd = "", const run_watcher& watcher = {});

// Where a test's trapped lpt1200 runs: the adapter's base, which lpt1200 is
// told by its first word, the chip file and the chip's event log.
struct trap_setup {
    uint16_t base;
    std::string chip;
    std::string log;
    std::vector<std::string> options = {};  // lpt1200's own, before the port word
};

// A base for this test process's runs that no other process running now is
// likely to use (from 0x1000 on, chosen by the process id): lpt1200 allows
// one run at a time on a port, and the tests of other builds may run beside.
uint16_t test_port_base();

// "0x378" for 0x378.
std::string port_word(uint16_t base);

// The built lpt1200 under the trap on `setup` with its options, the port
// word and then `command`, run in `cwd`, with `env` added.
child_result run_lpt1200_trapped(const trap_setup& setup, const std::vector<std::string>& command,
                                 const std::string& cwd = "", const std::vector<std::string>& env = {},
                                 const run_watcher& watcher = {});

// Removes, when it goes, the lock file of the port at `base` that lpt1200
// creates on its first run there, unless it was there before.
class port_lock_cleanup {
public:
    explicit port_lock_cleanup(uint16_t base);
    ~port_lock_cleanup();
    port_lock_cleanup(const port_lock_cleanup&) = delete;
    port_lock_cleanup& operator=(const port_lock_cleanup&) = delete;

private:
    std::string path;
    bool existed;
};

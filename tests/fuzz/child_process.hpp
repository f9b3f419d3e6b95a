// A run of a program as a child process with a time limit: what it printed,
// how it ended, and whether it had to be killed.
#pragma once

#include <string>
#include <vector>

struct child_outcome {
    int status;      // the exit status, or 128 + the signal that ended it
    bool timed_out;  // killed at the time limit
    std::string out;
    std::string err;
};

// Runs argv[0] with `argv` in `cwd`, with `env` added to this process's
// environment ("NAME=value" replaces NAME), standard input from /dev/null.
child_outcome child_process_run(const std::vector<std::string>& argv,
                                const std::vector<std::string>& env, const std::string& cwd,
                                int limit_ms);

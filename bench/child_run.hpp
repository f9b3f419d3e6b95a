// One measured run of a program as a child process: what it printed, how it
// ended, how long it took on the wall clock and its peak memory.
#pragma once

#include <string>
#include <vector>

struct child_result {
    int status;          // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
    double wall_s;       // from fork to the child's end, CLOCK_MONOTONIC
    long max_rss_kib;    // the child's own peak resident set
};

// Runs argv[0] with `argv` in the directory `cwd`, standard input from /dev/null.
child_result child_run(const std::vector<std::string>& argv, const std::string& cwd);

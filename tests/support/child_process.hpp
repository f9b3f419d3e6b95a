// Runs a program as a child process: its output through pipes, an edited
// environment, an optional time limit, a watcher that sees it run, and how
// it ended, how long it took and its peak memory. Plain POSIX, no GoogleTest:
// the fuzz targets and the benchmarks use it too.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct child_result {
    bool exited;     // false: a signal ended it
    int status;      // the exit status, or 128 + the signal that ended it
    bool timed_out;  // killed at the time limit
    std::string out;
    std::string err;
    double wall_s;     // from its start to its end, CLOCK_MONOTONIC
    long max_rss_kib;  // the child's own peak resident set
    double user_s;     // the child's own processor time, in user mode
    double system_s;   // and in the kernel
};

// Every member has its default, so that a caller names only the ones it sets.
struct child_options {
    std::vector<std::string> env = {};  // "NAME=value", added to this process's, replacing NAME
    std::string cwd = {};               // empty: this process's directory
    int limit_ms = 0;                   // 0: none; a child still running then is killed
    // Called with the child's id and its stderr so far once it has started,
    // then after each read of its output.
    std::function<void(pid_t, const std::string&)> watcher = {};
};

// Runs argv[0] with `argv`, standard input from /dev/null. A program that
// cannot be started ends with status 127, as in a shell.
child_result child_process_run(const std::vector<std::string>& argv,
                               const child_options& options = {});

// The path of the program `name` on $PATH; empty when it is not installed.
std::string program_on_path(const std::string& name);

// For strace's -E, which gives it to the traced program only: the leak
// checker of a sanitizer build cannot work under ptrace and would fail every
// traced run.
inline const char* const UNDER_STRACE = "ASAN_OPTIONS=detect_leaks=0";

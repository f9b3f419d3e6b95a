// Runs the built lpt1200-sim as a child process and captures what it said.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "support/child_process.hpp"

using sim_run = child_result;

// How often `part` stands in `text`, the copies not overlapping: a log
// line counted in a run's output.
size_t occurrences(const std::string& text, const std::string& part);

// Runs lpt1200-sim with `args` (options, then the programmer's words) and no
// standard input, adding `env` ("NAME=value", replacing a variable of that
// name) to this process's environment, in the directory `cwd` when non-empty.
sim_run run_sim(const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}, const std::string& cwd = "");

// As run_sim, and sends `signal` to the child as soon as its stderr has shown
// `trigger` `count` times: an interruption at a known point of the run.
sim_run run_sim_interrupted(const std::vector<std::string>& args, int signal,
                            const std::string& trigger, unsigned count,
                            const std::vector<std::string>& env = {}, const std::string& cwd = "");

// The workers of a batch on several ports: one process per port, forked
// before any port is touched, so that each has its own timing, its own lock
// on its port and (in the simulator) its own simulated PC. The parent drives
// no port: it hands on each line its workers write, prefixed by the port,
// passes on the signals it gets, and ends with the workers' worst status.
#pragma once

#include <string>
#include <vector>

#include "cli/batch_ports.hpp"

constexpr int BATCH_PARENT = -1;

// Forks a worker per port. In a worker: its index in `ports`, its standard
// output and error going to the parent. In the parent: BATCH_PARENT once all
// are started, or BATCH_PARENT with `error` said when one could not be (the
// started ones are then stopped, and batch_workers_finish ends the run).
int batch_workers_start(const std::vector<batch_port>& ports, std::string& error);

// In the parent: `error` from batch_workers_start said on stderr after
// `program`'s name, when there is one; every worker's lines handed on whole,
// each in one write, "LPT2: " in front; then the process ends with the
// highest of the workers' statuses (128 + the signal's number for one a
// signal ended), 1 at least when a worker could not be started.
[[noreturn]] void batch_workers_finish(const char* program, const std::string& error);

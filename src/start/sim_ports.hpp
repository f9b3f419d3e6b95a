// The simulator's batch on several ports (--ports): a worker process per
// port, each with a simulated PC of its own whose adapter is on that port.
#pragma once

#include <string>
#include <vector>

#include "start/sim_options.hpp"

// Returns only in a worker (or at once without --ports), `options` then the
// worker's own: its adapter on its port, its chip file and trace the given
// ones with the port's name after a dot (port.chip.lpt2), and every Nth chip
// of the sequence for the Nth of the ports; `words` its programmer's words.
// The parent ends the process once its workers have; words or a sequence
// that do not fit the ports end it with status 2, `error` said by `refuse`.
void sim_ports_split(int argc, char** argv, sim_options& options, std::vector<char*>& words,
                     void (*refuse)(const std::string& error));

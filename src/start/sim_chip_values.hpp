// The simulated chip's clock, supply and grade as the simulator's options
// give them, judged by the part in the socket once it is known.
#pragma once

#include <string>

#include "pc/sim/sim_pc.hpp"

struct shared_options_record;

// The option rows' setters: each value kept as given.
int set_chip_clock(shared_options_record&, const std::string& value, std::string& error);
int set_chip_grade(shared_options_record&, const std::string& value, std::string& error);
int set_chip_supply(shared_options_record&, const std::string& value, std::string& error);
// --slow-chip: the supply at which writes and erases take longest.
int set_slow_chip(shared_options_record&, const std::string& value, std::string& error);

// The values of a run before; its options start from none.
void chip_values_clear();

// The values given judged by `config`'s part and set in it: 0, or 1 with
// `error` saying which is out of the part's range.
int chip_values_judge(sim_config& config, std::string& error);

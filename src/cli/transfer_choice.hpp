// Which serial transfer a run's instructions go by: the commands of the
// original command table on the AT90S1200 keep the one whose every port
// access is fixed; every other command and part gets the lean one.
#pragma once

#include "cli/run_context.hpp"

// By the parsed command and the run's part; while the part is not known
// (--part auto before the signature) those commands keep the fixed one, as
// their entry has always been made.
void transfer_choose(run_context& run, bool part_known);

// The progress of a long block operation on stderr. Only the programs' mains
// know whether stderr is a terminal, so they tell the core.
#pragma once

#include "device/device_context.hpp"

// On: block operations estimated to last longer than about half a second show
// a percentage on stderr, erased again before the operation returns.
void progress_enable(bool on);
// What the run's device context tells of a block's progress: the
// percentage when it is on and --quiet is not given, else nothing.
block_progress_fn progress_reporter();

// The progress of a long block operation on stderr. Only the programs' mains
// know whether stderr is a terminal, so they tell the core.
#pragma once

// On: block operations estimated to last longer than about half a second show
// a percentage on stderr, erased again before the operation returns.
void progress_enable(bool on);

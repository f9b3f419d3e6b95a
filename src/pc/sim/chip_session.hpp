// The chip file for the length of one run: locked from before it is read
// until the process ends, so that runs on one chip take turns as runs on one
// real chip must; checked at the start for everything its save will need;
// saved at the end only when the chip changed.
#pragma once

#include <cstdio>
#include <string>

#include "pc/sim/chip_state.hpp"

// Takes the chip file at `path` (through symbolic links, the file they name)
// for this run, for a chip of `state`'s part. While another run holds it, says so once on `notices`, in a
// line that starts with `program`'s name, and waits. A missing file is a
// blank chip, whose file is made now and saved when the run ends; no output
// of the run may be the file (outputs.hpp). 0 with
// `state` loaded; 1 with `error` saying why the run cannot go on: the file
// cannot be read, is damaged or read-only, holds another part, or its folder
// would not take the new version.
int chip_session_open(const std::string& path, chip_state& state, std::FILE* notices,
                      const char* program, std::string& error);

// Saves `state` in place of the file when it differs from what was loaded,
// or as a new file where there was none. 0: saved or nothing to save. 1: `error` says why not; the file is as it was.
int chip_session_save(const chip_state& state, std::string& error);

// The run ends before its command: a blank chip's file it made is taken
// away again, as if the run had never started.
void chip_session_abandon();

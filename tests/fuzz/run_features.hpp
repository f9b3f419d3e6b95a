// What a child's run showed, handed to libFuzzer as extra coverage: the
// child's own coverage never reaches the fuzzing process, so each kind of
// line it printed, and how often, marks a behaviour worth keeping an input for.
#pragma once

#include <string>

// Counts the exit status and every line of `out` and `err` by its kind: the
// line without its time stamp, numbers, hexadecimal bytes and quoted names.
void run_features_note(int status, const std::string& out, const std::string& err);

// Giving up what the process holds beyond the user who started it, once the
// port is reached, so that no file the user names is opened with more rights
// than the user's own.
#pragma once

#include <string>

// Drops the ids of a set-user-ID or set-group-ID program to the real ones and,
// unless the real user is root, every capability (from a file's capabilities
// or from a set-user-ID root). 0 when done; 1 with `message` when not.
int privileges_drop(std::string& message);

// The one error style at the edges, as in the core: a function gives 0, or
// STATUS_FAILED with a reason string saying why, ready for its message.
#pragma once

#include <string>

constexpr int STATUS_FAILED = 1;

// `reason` set to `text`; STATUS_FAILED, for a failing function to return.
int status_failed(std::string& reason, std::string text);

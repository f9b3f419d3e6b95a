// Why a step failed: one line on stderr, after the step's own text on stdout,
// starting with the program's name. Standard output keeps its texts as they
// are; scripts that read it see no difference.
#pragma once

#include <string>

// Lines start with the base name of `argv0`, the name the program was
// invoked by.
void reason_program(const char* argv0);

// "<program>: <text>" and a newline on stderr; a control character in the
// text (from a file name, say) shows as '?', so the reason stays one line.
void report_reason(std::string text);

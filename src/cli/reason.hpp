// Why a step failed: one line on stderr, after the step's own text on stdout,
// starting with the program's name. Standard output keeps its texts as they
// are; scripts that read it see no difference.
#pragma once

#include <string>

// Lines start with the base name of `argv0`, the name the program was
// invoked by.
void reason_program(const char* argv0);
// That name, as the lines start with it.
const std::string& program_name();

// `text` with each control character (from a file name, say) as '?', so
// that it stays one line.
std::string one_line(std::string text);

// "<program>: <text>" and a newline on stderr, the text as one_line makes it.
void report_reason(const std::string& text);

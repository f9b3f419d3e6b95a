// A line of a session (a script's or one typed at the terminal): its words
// as typed and lower-cased, checked and performed as the command line's
// words are, and the words only a session has (dump, poke, help, quit).
#pragma once

#include <string>
#include <vector>

#include "cli/run_context.hpp"
#include "device/parts.hpp"

struct session_line {
    unsigned number;  // in its script; 0 at the terminal
    std::vector<std::string> typed;
    std::vector<std::string> lower;
    std::vector<char*> words;  // into `lower`, as parse_command takes them
};

// The words of `text` up to one that starts with '#'; none for a blank line.
session_line session_line_of(unsigned number, const std::string& text);
// Its `words` pointed into its own `lower`, once the line stays where it is.
void session_line_point(session_line& line);

// Why the line cannot run on `part`, empty when it can; `out` the error's line for
// standard output ("\n\tError: command syntax\n").
std::string session_line_problem(const session_line& line, const part_row& part, std::string& out);

// The line's command, the run's request then the line's, and its status as
// --strict gives it.
int session_line_perform(run_context& run, const session_line& line);

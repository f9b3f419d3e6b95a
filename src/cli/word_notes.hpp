// What the command's words say beyond the request: a command word that goes
// on past its keyword (verify is ve), a number with characters after its
// digits (08 is 0, 1x is 1) or with none, each told in one line on stderr
// while the request and standard output stay as scripts know them; an
// option typed among the command's words, which ends the run before it
// starts; and why words that are no request are none.
#pragma once

#include <span>
#include <string>

#include "cli/command_table.hpp"

// `words` from the command word on, lower-cased, as parse_command read them;
// `typed` the same words as typed, for the notes.
void note_words_read_in_part(std::span<char* const> words, std::span<const std::string> typed);

// True when the programmer's words (argv[0], then the words after the
// options) hold an option-like word ("--x", "-x") after the command word,
// which would be taken as a file name or a number; stderr then says where
// options go. Words after a "--" among them, or after the "--" that ended
// the options, are the command's as they stand.
bool option_among_words(int argc, char* const* argv);

// The first "--" after the command word taken out of argv, argc one less,
// unless the options ended with "--" (every word is then as it stands).
void drop_word_separator(int& argc, char** argv);

// Why the words parse_command read into `request` are no request (its fault),
// in one line: the word no command has and the commands it may have meant,
// or what the command still needs.
std::string syntax_reason(const cmd_request_record& request);

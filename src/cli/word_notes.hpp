// Words the command line reads only in part: a command word that goes on
// past its keyword (verify is ve), a number with characters after its
// digits (08 is 0, 1x is 1) or with none. The request and standard output
// stay as they are, since scripts rely on the syntax; each such word gets one
// line on stderr, so that a typing error shows.
#pragma once

#include <span>
#include <string>

// `words` from the command word on, lower-cased, as parse_command read them;
// `typed` the same words as typed, for the notes.
void note_words_read_in_part(std::span<char* const> words, std::span<const std::string> typed);

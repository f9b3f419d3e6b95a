// The choice of the parallel port, the port list and the usage text.
#pragma once

#include <cstdint>

#include "link/link_context.hpp"

// The base address chosen by the first word (already lower-cased), with
// `port`'s addresses set to it; 0 after the port list or the "not detected"
// error, which `advice` follows: what the platform tells a user whose port
// is not in its table (how to get it listed, how to give its address);
// nullptr: nothing.
uint16_t select_port(const char* word, const char* advice, lpt_port_record& port);
void list_ports();
// The base address the word names, as select_port chooses it, without
// printing or touching a port record; 0 for none (and for "?").
uint16_t port_for_word(const char* word);
// The base the run with these words will use, before it is started: 0 when
// it reaches no port (the usage text, the port list, no port found). The
// words are left as they are.
uint16_t port_of_run(int argc, char* const* argv);
void print_usage(char** argv);

// The choice of the parallel port, the port list and the usage text.
#pragma once

#include <cstdint>

// The base address chosen by the first word (already lower-cased), with
// lpt_port set up; 0 after the port list or the "not detected" error.
uint16_t select_port(const char* word);
void list_ports();
void print_usage(char** argv);

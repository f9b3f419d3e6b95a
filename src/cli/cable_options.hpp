// The options that choose the adapter's wiring, which both programs take:
// --cable NAME from the table of cables (--cable ? lists each with its
// pins), --cable-file FILE for a wiring of one's own.
#pragma once

#include <string>

struct shared_options_record;

// The rows' actions: 0 with `options.cable` set (or cable_list for ?);
// 1 with `error` saying in one line what is wrong. A wiring file, once
// given, wins over every --cable.
int option_cable(shared_options_record& options, const std::string& value, std::string& error);
int option_cable_file(shared_options_record& options, const std::string& value, std::string& error);

// The table of cables on stdout: each cable's name and what it is, then its
// pins as --cable-file takes them.
void options_list_cables();

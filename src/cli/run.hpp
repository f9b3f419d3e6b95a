// The run sequence: one command per run, from the command line to the exit
// status.
#pragma once

struct shared_options_record;

// The program's entry once its PC is installed. argv[0] is the name the
// program was invoked by, argv[1] on the words of the command line;
// `port_advice` what the platform tells a user whose port is not in its
// table, nullptr for nothing; `options` the options the start-up parsed.
// Ends the process; never returns.
[[noreturn]] void lpt1200_main(const shared_options_record& options, const char* port_advice, int argc,
                               char** argv);

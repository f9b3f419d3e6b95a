// The values the shared options take, each parser writing what it read
// in the shared options' record: 0 when taken, 1 with `error` saying in one
// line what is wrong.
#pragma once

#include <cstdint>
#include <string>

struct shared_options_record;

// --fuses LOW[,HIGH[,EXT]]: each a byte, a field left empty naming none.
int option_fuses(shared_options_record& options, const std::string& value, std::string& error);
// --lock VALUE: a byte.
int option_lock(shared_options_record& options, const std::string& value, std::string& error);
// --sck-delay US|auto: microseconds from 0 to 1000000, or the search.
int option_sck_delay(shared_options_record& options, const std::string& value, std::string& error);

// `value` of `option` as the chip's supply voltage: volts with up to three
// decimals ("5", "3.3", "4.75"), from `least_mv`, the lowest of the part,
// to 6.0. 0: it is in `millivolts`. 1: `error` says what is wrong in one line.
int option_supply(const char* option, const std::string& value, uint32_t least_mv, uint32_t& millivolts,
                  std::string& error);

// `value` of `option` as a file name: any name but the empty one. 0: it is
// in `path`. 1: `error` says what is wrong in one line.
int option_file(const char* option, const std::string& value, std::string& path,
                std::string& error);

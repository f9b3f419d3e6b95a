// The batch command's --ports: the ports a batch runs on at once, one
// worker each, checked against the run's words and the port table before
// any port is touched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.hpp"

constexpr size_t BATCH_MOST_PORTS = 16;

struct batch_port {
    uint16_t base;
    std::string label;  // "LPT2" for a port of the table, "0x2BC" for an address
};

// --ports' action: `ports` becomes the words as given ("1,2", "0x378,0x278")
// when they name ports; empty: one port, the port word's.
int option_ports(std::string& ports, const std::string& value, std::string& error);

// The ports that `options`' --ports names, with `table` the LPT1 to LPT4
// bases; the words after the options (`first` on) must be batch's without a
// port word. 0, or 1 with `error` saying why the run cannot be, in one line.
int batch_ports_check(const shared_options_record& options, const std::array<uint16_t, 4>& table, int argc,
                      char* const* argv, int first, std::vector<batch_port>& ports, std::string& error);

// The words the worker on `port` runs: argv[0], the port's address as the
// port word, argv[first] on, a null pointer.
std::vector<char*> batch_port_words(const batch_port& port, int argc, char** argv, int first);

// `path` for the worker on `port`: "chip" becomes "chip.lpt2" (or "chip.0x2bc").
std::string batch_port_file(const std::string& path, const batch_port& port);

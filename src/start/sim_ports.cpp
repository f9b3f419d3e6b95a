// The sequence is dealt to the ports in turn, the first chip to the first
// port: chips that a hand would put in the sockets one after another.
#include "start/sim_ports.hpp"

#include <array>

#include "cli/batch_ports.hpp"
#include "cli/batch_workers.hpp"
#include "cli/options.hpp"
#include "pc/sim/chip_file.hpp"

namespace {

std::string sequence_problem(const chip_sequence& sequence, size_t ports)
{
    if (sequence.chips.empty() || sequence.chips.size() >= ports)
        return {};
    return "--ports: " + std::to_string(ports) + " ports and " + std::to_string(sequence.chips.size()) +
           " chips in the sequence: each port needs one at least";
}

void deal_sequence(chip_sequence& sequence, size_t index, size_t ports)
{
    std::vector<sequence_chip> own;
    for (size_t i = index; i < sequence.chips.size(); i += ports)
        own.push_back(sequence.chips[i]);
    sequence.chips = own;
}

void become_worker_of(const batch_port& port, size_t index, size_t ports, sim_options& options)
{
    options.config.adapter = true;
    options.config.adapter_base = port.base;
    const bool default_chip = options.chip_path.empty();
    options.chip_path = batch_port_file(default_chip ? chip_file_default_path() : options.chip_path, port);
    if (default_chip)
        chip_file_make_default_folder(options.chip_path);
    if (!options.trace_path.empty())
        options.trace_path = batch_port_file(options.trace_path, port);
    deal_sequence(options.sequence, index, ports);
}

}  // namespace

void sim_ports_split(int argc, char** argv, sim_options& options, std::vector<char*>& words,
                     void (*refuse)(const std::string& error))
{
    if (shared_options.ports.empty())
        return;
    const sim_config& config = options.config;
    const std::array<uint16_t, 4> table = {config.bios[0], config.bios[1], config.bios[2], config.bios[3]};
    std::vector<batch_port> ports;
    std::string error;
    if (batch_ports_check(shared_options, table, argc, argv, options.first_word, ports, error) != 0)
        refuse(error);
    if (const std::string problem = sequence_problem(options.sequence, ports.size()); !problem.empty())
        refuse(problem);
    const int index = batch_workers_start(ports, error);
    if (index == BATCH_PARENT)
        batch_workers_finish("lpt1200-sim", error);
    const auto at = static_cast<size_t>(index);
    become_worker_of(ports[at], at, ports.size(), options);
    words = batch_port_words(ports[at], argc, argv, options.first_word);
}

// lpt1200-sim with a first word that says how waits and runs of reads go:
// "fast" as the simulator takes them, "stepped" with every reading of the
// clock and every read of a run made access by access. After everything else at exit it adds the count of port
// accesses to stderr, so that two runs can be compared byte for byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "start/sim_program.hpp"

namespace {

void step_every_reading(sim_options& options) { options.config.fast_forward = false; }

// Registered before the program's own exit duties, so it runs after them.
void report_accesses()
{
    if (const sim_pc* pc = sim_program_pc())
        std::fprintf(stderr, "port accesses: %llu\n",
                     static_cast<unsigned long long>(pc->access_count()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "fast") != 0 && std::strcmp(argv[1], "stepped") != 0)) {
        std::fprintf(stderr, "usage: %s fast|stepped [OPTION...] WORD...\n", argv[0]);
        return 2;
    }
    const bool stepped = std::strcmp(argv[1], "stepped") == 0;
    std::vector<char*> words = {argv[0]};
    words.insert(words.end(), argv + 2, argv + argc + 1);
    std::atexit(report_accesses);
    sim_program(argc - 1, words.data(), stepped ? step_every_reading : nullptr);
}

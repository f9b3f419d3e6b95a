// The batch on several ports at once under the port trap, on the real clock:
// lpt1200 itself, its workers each driving a trapped adapter of its own,
// two chips a port. The goal: N ports program their chips in the wall time
// one port takes for its own, within a tenth (the workers do not slow each
// other). Most of a run is the hand's seconds between chips; the rest is
// each worker's own busy waiting, a processor each.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr unsigned CHIPS = 2;
constexpr double RATIO_GOAL = 0.9;
const char* const BASES[] = {"0x378", "0x278", "0x3BC", "0x2BC"};
constexpr unsigned PORT_COUNTS[] = {1, 2, 4};

std::string list_of(unsigned ports)
{
    std::string list = BASES[0];
    for (unsigned n = 1; n < ports; ++n)
        list.append(",").append(BASES[n]);
    return list;
}

// The run's wall seconds, -1 when it did not end well.
double wall_s(unsigned ports)
{
    temp_dir dir;
    std::string sequence = "LPT1200_TRAP_FAULT=";
    for (unsigned i = 0; i < CHIPS * ports; ++i)
        sequence.append(" --chip-sequence chip").append(std::to_string(i)).append(".chip");
    const std::vector<std::string> argv = {LPT1200_PATH, "--ports", list_of(ports), "--count", std::to_string(CHIPS),
                                           "batch", std::string(LPT1200_EXAMPLES_PATH) + "/blink.hex"};
    const auto start = std::chrono::steady_clock::now();
    const child_result run = child_process_run(
        argv, {.env = {std::string("LD_PRELOAD=") + LPT1200_TRAP_PATH, "LPT1200_TRAP_BASE=" + list_of(ports),
                       "LPT1200_TRAP_CHIP=" + dir.file("port.chip"), sequence},
               .cwd = dir.path});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (run.status != 0)
        std::fprintf(stderr, "%u ports: status %d\n%s%s", ports, run.status, run.out.c_str(), run.err.c_str());
    return run.status == 0 ? took.count() : -1;
}

}  // namespace

int main()
{
    std::printf("Batch under the port trap, %u chips a port, wall time\n\n", CHIPS);
    std::printf("| ports | wall s | one port s | ratio | goal %.2f |\n", RATIO_GOAL);
    std::printf("|-------|--------|------------|-------|-----------|\n");
    const double one_s = wall_s(1);
    int status = one_s < 0 ? 1 : 0;
    for (unsigned ports : PORT_COUNTS) {
        const double s = ports == 1 ? one_s : wall_s(ports);
        if (s < 0 || one_s < 0) {
            std::printf("| %5u | a run did not end well |\n", ports);
            status = 1;
            continue;
        }
        const double ratio = one_s / s;
        const bool met = ratio >= RATIO_GOAL;
        status = met ? status : 1;
        std::printf("| %5u | %6.3f | %10.3f | %5.3f | %-9s |\n", ports, s, one_s, ratio, met ? "met" : "NOT met");
    }
    std::printf(status == 0 ? "\nEvery goal met.\n" : "\nGoals NOT met.\n");
    return status;
}

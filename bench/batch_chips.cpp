// The batch's benchmark, in virtual time: chips per hour of the example
// image through a sequence of five simulated chips, against what one
// program run a chip and the hand's waits between chips come to (a second
// to take a chip out after its result lights, a second to put the next in).
// The batch's own cost is its looks at the socket; the goal is that it
// costs no more than a tenth. Then the batch on several ports at once
// (--ports), five chips each: the slowest port's virtual time against one
// port's, the goal that N ports take no more than a tenth longer than one.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim_log.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr unsigned CHIPS = 5;
constexpr double HAND_S = 2.0;  // between one chip's result and the next chip in the socket
constexpr double RATIO_GOAL = 0.9;
constexpr double SECONDS_PER_HOUR = 3600;

struct part_run {
    const char* part;
    const char* image;  // in the examples folder
};

const part_run parts[] = {{"at90s1200", "blink.hex"}, {"attiny85", "blink85.hex"}};

child_result run_sim(const temp_dir& dir, const part_run& p, const std::vector<std::string>& options,
                     const std::vector<std::string>& words)
{
    std::vector<std::string> argv = {LPT1200_SIM_PATH, "--log", "--chip-part", p.part, "--part", p.part};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("--");
    argv.insert(argv.end(), words.begin(), words.end());
    return child_process_run(argv, {.cwd = dir.path});
}

// The run's virtual seconds, -1 when it did not end well.
double run_s(const temp_dir& dir, const part_run& p, const std::vector<std::string>& options,
             const std::vector<std::string>& words)
{
    const child_result run = run_sim(dir, p, options, words);
    const log_findings log = log_read_text(run.err);
    return run_problem(run, log).empty() ? log.end_ns / 1e9 : -1;
}

// Each port's log, its lines without their "LPT1: " in front.
std::map<std::string, std::string> logs_by_port(const std::string& err)
{
    std::map<std::string, std::string> logs;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        logs[line.substr(0, colon)] += line.substr(std::min(colon + 2, line.size())) + "\n";
    }
    return logs;
}

// The slowest port's virtual seconds, -1 when a port's run did not end well.
double slowest_port_s(const temp_dir& dir, const part_run& p, unsigned ports)
{
    std::vector<std::string> options = {"--chip", "port.chip", "--bios", "0x378,0x278,0x3BC,0x2BC",
                                        "--count", std::to_string(CHIPS), "--ports", "1"};
    for (unsigned n = 2; n <= ports; ++n)
        options.back() += "," + std::to_string(n);
    for (unsigned i = 0; i < CHIPS * ports; ++i)
        options.insert(options.end(), {"--chip-sequence", "ports" + std::to_string(i) + ".chip"});
    const child_result run = run_sim(dir, p, options, {"batch", p.image});
    const std::map<std::string, std::string> logs = logs_by_port(run.err);
    double slowest = logs.size() == ports ? 0 : -1;
    for (const auto& [port, text] : logs) {
        const log_findings log = log_read_text(text);
        slowest = run_problem(run, log).empty() && slowest >= 0 ? std::max(slowest, log.end_ns / 1e9) : -1;
    }
    return slowest;
}

struct figures {
    double program_s;
    double batch_s;
    double ports_s[2];  // two ports, four ports: the slowest port
};

constexpr unsigned PORT_COUNTS[] = {2, 4};

figures measure(const part_run& p)
{
    temp_dir dir;
    std::filesystem::copy_file(std::string(LPT1200_EXAMPLES_PATH) + "/" + p.image, dir.file(p.image));
    const double program_s = run_s(dir, p, {"--chip", "one.chip"}, {"program", p.image});
    std::vector<std::string> options = {"--chip", "port.chip", "--count", std::to_string(CHIPS)};
    for (unsigned i = 0; i < CHIPS; ++i)
        options.insert(options.end(), {"--chip-sequence", "chip" + std::to_string(i) + ".chip"});
    const double batch_s = run_s(dir, p, options, {"batch", p.image});
    return {program_s, batch_s, {slowest_port_s(dir, p, PORT_COUNTS[0]), slowest_port_s(dir, p, PORT_COUNTS[1])}};
}

// N ports' chips in the time of one port's: the ratio of one port's batch
// time to the slowest of N.
int ports_table(const std::vector<figures>& measured)
{
    std::printf("\nThe same on several ports at once, %u chips each, virtual time of the slowest port\n\n", CHIPS);
    std::printf("| part      | ports | one port s | slowest s | ratio | goal %.2f |\n", RATIO_GOAL);
    std::printf("|-----------|-------|------------|-----------|-------|-----------|\n");
    int status = 0;
    for (size_t i = 0; i < measured.size(); ++i)
        for (size_t k = 0; k < std::size(PORT_COUNTS); ++k) {
            const figures& f = measured[i];
            if (f.batch_s < 0 || f.ports_s[k] < 0) {
                std::printf("| %-9s | %5u | a run did not end well |\n", parts[i].part, PORT_COUNTS[k]);
                status = 1;
                continue;
            }
            const double ratio = f.batch_s / f.ports_s[k];
            const bool met = ratio >= RATIO_GOAL;
            status = met ? status : 1;
            std::printf("| %-9s | %5u | %10.3f | %9.3f | %5.3f | %-9s |\n", parts[i].part, PORT_COUNTS[k], f.batch_s,
                        f.ports_s[k], ratio, met ? "met" : "NOT met");
        }
    return status;
}

}  // namespace

int main()
{
    std::printf("Batch of %u simulated chips, virtual time; the reference is one program run a chip\n"
                "and %.0f s of the hand's between chips\n\n",
                CHIPS, HAND_S);
    std::printf("| part      | program s | batch s  | chips/hour | reference | ratio | goal %.2f |\n", RATIO_GOAL);
    std::printf("|-----------|-----------|----------|------------|-----------|-------|-----------|\n");
    int status = 0;
    std::vector<figures> measured;
    for (const part_run& p : parts) {
        const figures f = measure(p);
        measured.push_back(f);
        if (f.program_s < 0 || f.batch_s < 0) {
            std::printf("| %-9s | a run did not end well |\n", p.part);
            status = 1;
            continue;
        }
        const double per_hour = CHIPS * SECONDS_PER_HOUR / f.batch_s;
        const double reference = CHIPS * SECONDS_PER_HOUR / (CHIPS * f.program_s + (CHIPS - 1) * HAND_S);
        const double ratio = per_hour / reference;
        const bool met = ratio >= RATIO_GOAL;
        status = met ? status : 1;
        std::printf("| %-9s | %9.3f | %8.3f | %10.0f | %9.0f | %5.3f | %-9s |\n", p.part, f.program_s,
                    f.batch_s, per_hour, reference, ratio, met ? "met" : "NOT met");
    }
    status = ports_table(measured) == 0 ? status : 1;
    std::printf(status == 0 ? "\nEvery goal met.\n" : "\nGoals NOT met.\n");
    return status;
}

// lpt1200 under the port trap: wf and rf of 1024 bytes by the real program
// on the real clock, their wall time against the floor the protocol allows
// at the trap's measured cost per port access (and the emulated timer's per
// timer access), the cost per port access the run's wall time implies, and
// the processor time they take, user and kernel.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "floor_model.hpp"
#include "link/time_base.hpp"
#include "pc/linux/linux_pc.hpp"
#include "pc/pc_timer.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr int RUNS = 3;  // each figure is the median
constexpr int TIMER_READS = 1000000;
constexpr unsigned TB_NOW_ACCESSES = 3;

struct bench_command {
    const char* name;
    std::vector<std::string> words;
    command_shape shape;
};

const std::vector<bench_command> commands = {
    {"wf 1024", {"wf", "flash.bin"}, {0, 1024, 0}},
    {"rf 1024", {"rf", "flash.out"}, {1024, 0, 0}},
};

child_result run_trapped(const temp_dir& dir, const std::vector<std::string>& argv)
{
    return child_process_run(argv, {.env = {std::string("LD_PRELOAD=") + LPT1200_TRAP_PATH,
                                            "LPT1200_TRAP_CHIP=" + dir.file("chip")},
                                    .cwd = dir.path});
}

std::vector<std::string> lpt1200_argv(const std::vector<std::string>& words)
{
    std::vector<std::string> argv = {LPT1200_PATH, "0x378"};
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}

// The trap's cost of one port access, from its own timing; 0 when it failed.
double trap_access_ns(const temp_dir& dir)
{
    const child_result run = run_trapped(dir, {TRAP_ACCESS_PATH});
    return run.status == 0 ? std::atof(run.out.c_str()) : 0;
}

// One emulated timer access of the Linux PC: a third of a time base reading.
double timer_access_ns()
{
    linux_pc pc{lpt_table{}};
    pc_install(&pc);
    tb_install();
    const uint64_t start = monotonic_ns();
    for (int i = 0; i < TIMER_READS; ++i)
        tb_now();
    const uint64_t elapsed = monotonic_ns() - start;
    tb_remove();
    pc_install(nullptr);
    return static_cast<double>(elapsed) / (TIMER_READS * TB_NOW_ACCESSES);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct row {
    double wall_s, user_s, system_s;
    std::string problem;
};

row measure(const temp_dir& dir, const bench_command& command)
{
    std::vector<double> walls, users, systems;
    row result{0, 0, 0, ""};
    for (int i = 0; i < RUNS && result.problem.empty(); ++i) {
        const child_result run = run_trapped(dir, lpt1200_argv(command.words));
        if (run.status != 0 || run.out.find("Error") != std::string::npos)
            result.problem = "the run failed: status " + std::to_string(run.status) + ", " + run.out;
        walls.push_back(run.wall_s);
        users.push_back(run.user_s);
        systems.push_back(run.system_s);
    }
    result.wall_s = median(walls);
    result.user_s = median(users);
    result.system_s = median(systems);
    return result;
}

}  // namespace

int main()
{
    temp_dir dir;
    std::ofstream image(dir.file("flash.bin"), std::ios::binary);
    for (unsigned i = 0; i < 1024; ++i)
        image.put(static_cast<char>((i * 37 + 11) & 0xFF));
    image.close();

    const double port_ns = trap_access_ns(dir);
    const double timer_ns = timer_access_ns();
    if (port_ns <= 0 || run_trapped(dir, lpt1200_argv({"erase"})).status != 0) {
        std::fprintf(stderr, "bench_trap: the port trap does not run here\n");
        return 1;
    }
    std::printf("lpt1200 under the port trap; each figure the median of %d runs\n", RUNS);
    std::printf("One trapped port access: %.2f us; one emulated timer access: %.1f ns\n\n",
                port_ns / 1e3, timer_ns);
    std::printf("| command | wall s | floor s | wall / floor | us per access | user s | kernel s | "
                "CPU / wall |\n");
    std::printf("|---------|--------|---------|--------------|---------------|--------|----------|"
                "------------|\n");
    int status = 0;
    for (const bench_command& command : commands) {
        const row r = measure(dir, command);
        if (!r.problem.empty()) {
            std::printf("| %s | %s |\n", command.name, r.problem.c_str());
            status = 1;
            continue;
        }
        const floor_cost cost = run_floor(command.shape);
        const double floor_s = floor_ns(cost, port_ns, timer_ns) / 1e9;
        // What the wall time leaves for each port access once the waits
        // and the timer's accesses are taken off.
        const double implied_ns =
            (r.wall_s * 1e9 - floor_ns(cost, 0.0, timer_ns)) / static_cast<double>(cost.accesses);
        std::printf("| %s | %.3f | %.3f | %.3f | %.2f | %.3f | %.3f | %.3f |\n", command.name,
                    r.wall_s, floor_s, r.wall_s / floor_s, implied_ns / 1e3, r.user_s, r.system_s,
                    (r.user_s + r.system_s) / r.wall_s);
        std::fflush(stdout);
    }
    return status;
}

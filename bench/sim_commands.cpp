// The simulator's benchmark: for each command, the run's virtual time (read
// from the simulator's own event log) against the floor that the waits and
// the port accesses allow, the wall time of the run and the simulator's peak
// memory, printed as a table with the goals below it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "floor_model.hpp"
#include "support/child_process.hpp"

namespace {

constexpr uint64_t IO_TIME_NS = 1000;
constexpr int WALL_RUNS = 9;  // the wall time is their median
constexpr double RATIO_GOAL = 1.001;
constexpr double SPEED_GOAL = 200.0;
constexpr double TRACE_SPEED_GOAL = 100.0;
constexpr long MEMORY_GOAL_KIB = 8 * 1024;

struct bench_command {
    const char* name;
    std::vector<std::string> options;  // the simulator's own, besides --chip
    std::vector<std::string> words;    // the programmer's
    command_shape shape;
};

// In this order the chip is erased before it is written and written before
// it is verified, so every command ends with "Ok".
const std::vector<bench_command> commands = {
    {"rst", {}, {"rst"}, {0, 0, 0}},
    {"sign", {}, {"sign"}, {4, 0, 0}},
    {"check", {}, {"check"}, {4 + 1024 + 64, 0, 0}},
    {"erase", {}, {"erase"}, {0, 0, 1}},
    {"wf 1024", {}, {"wf", "flash.bin"}, {0, 1024, 0}},
    {"vf 1024", {}, {"vf", "flash.bin"}, {1024, 0, 0}},
    {"rf 1024", {}, {"rf", "flash.out"}, {1024, 0, 0}},
    {"we 64", {}, {"we", "eeprom.bin"}, {0, 64, 0}},
    {"ve 64", {}, {"ve", "eeprom.bin"}, {64, 0, 0}},
    {"re 64", {}, {"re", "eeprom.out"}, {64, 0, 0}},
    {"wf 1024 --trace", {"--trace", "run.vcd"}, {"wf", "flash.bin"}, {0, 1024, 0}},
    // A chip at 3.2 V and a programmer told so: the floor has the longer waits.
    {"erase at 3.2 V", {"--chip-supply", "3.2", "--supply", "3.2"}, {"erase"}, {0, 0, 1, 3200}},
    {"wf 1024 at 3.2 V", {"--chip-supply", "3.2", "--supply", "3.2"}, {"wf", "flash.bin"}, {0, 1024, 0, 3200}},
};

struct row {
    double virtual_ns = 0;
    double least_ns = 0;     // the floor
    double wall_s = 0;       // the median run
    double best_wall_s = 0;  // the fastest run
    long max_rss_kib = 0;
    std::string problem;  // empty when the run went as it should
};

struct scratch_dir {
    std::filesystem::path path;
    scratch_dir()
    {
        std::string name =
            (std::filesystem::temp_directory_path() / "lpt1200-bench-XXXXXX").string();
        path = mkdtemp(name.data()) != nullptr ? name : "";
    }
    ~scratch_dir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void write_pattern(const std::filesystem::path& file, unsigned size, unsigned seed)
{
    std::ofstream out(file, std::ios::binary);
    for (unsigned i = 0; i < size; ++i)
        out.put(static_cast<char>((i * 37 + seed) & 0xFF));
}

// The virtual time of the log's "end of run" line, in nanoseconds; -1 without one.
double end_of_run_ns(const std::string& log)
{
    std::istringstream lines(log);
    std::string line;
    double found = -1;
    while (std::getline(lines, line)) {
        if (line.find("end of run") == std::string::npos)
            continue;
        unsigned long long ms = 0;
        unsigned long long ns = 0;
        if (std::sscanf(line.c_str(), " %llu.%6llu ms", &ms, &ns) == 2)
            found = static_cast<double>(ms) * 1e6 + static_cast<double>(ns);
    }
    return found;
}

std::string log_problem(const child_result& run)
{
    if (run.status != 0)
        return "exit status " + std::to_string(run.status);
    if (run.out.find("Error") != std::string::npos)
        return "the command reported Error";
    if (run.err.find("timing violation") != std::string::npos ||
        run.err.find("not carried out") != std::string::npos)
        return "the chip saw a timing violation";
    return "";
}

std::vector<std::string> sim_argv(const std::string& sim, const scratch_dir& dir,
                                  const bench_command& command, bool log)
{
    std::vector<std::string> argv = {sim, "--chip", (dir.path / "chip").string()};
    if (log)
        argv.push_back("--log");
    argv.insert(argv.end(), command.options.begin(), command.options.end());
    argv.push_back("--");
    argv.insert(argv.end(), command.words.begin(), command.words.end());
    return argv;
}

// One run with --log for the virtual time; the wall time and the memory come
// from runs without it, as a user runs the program.
row measure(const std::string& sim, const scratch_dir& dir, const bench_command& command)
{
    row result;
    result.least_ns = floor_ns(run_floor(command.shape), IO_TIME_NS);
    child_result logged =
        child_process_run(sim_argv(sim, dir, command, true), {.cwd = dir.path.string()});
    result.problem = log_problem(logged);
    result.virtual_ns = end_of_run_ns(logged.err);
    if (result.problem.empty() && result.virtual_ns < 0)
        result.problem = "no \"end of run\" line in the log";
    std::vector<double> walls;
    for (int i = 0; i < WALL_RUNS && result.problem.empty(); ++i) {
        child_result run =
            child_process_run(sim_argv(sim, dir, command, false), {.cwd = dir.path.string()});
        if (run.status != 0)
            result.problem = "exit status " + std::to_string(run.status);
        walls.push_back(run.wall_s);
        result.max_rss_kib = std::max(result.max_rss_kib, run.max_rss_kib);
    }
    std::sort(walls.begin(), walls.end());
    result.wall_s = walls.empty() ? 0 : walls[walls.size() / 2];
    result.best_wall_s = walls.empty() ? 0 : walls.front();
    return result;
}

// A run that lists the ports and ends before the time base: what every run
// pays for starting the process and loading and saving the chip file.
double fixed_cost_s(const std::string& sim, const scratch_dir& dir)
{
    const bench_command list = {"?", {}, {"?"}, {0, 0, 0}};
    std::vector<double> walls;
    for (int i = 0; i < WALL_RUNS; ++i)
        walls.push_back(
            child_process_run(sim_argv(sim, dir, list, false), {.cwd = dir.path.string()}).wall_s);
    std::sort(walls.begin(), walls.end());
    return walls[walls.size() / 2];
}

void print_row(const bench_command& command, const row& r)
{
    if (!r.problem.empty()) {
        std::printf("| %-16s | %s |\n", command.name, r.problem.c_str());
        return;
    }
    std::printf("| %-16s | %11.3f | %11.3f | %8.5f | %8.2f | %7.1f | %7ld |\n", command.name,
                r.virtual_ns / 1e6, r.least_ns / 1e6, r.virtual_ns / r.least_ns, r.wall_s * 1e3,
                r.virtual_ns / 1e9 / r.wall_s, r.max_rss_kib);
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

// The goals, each with the figure it is judged on; 0 when every run worked.
int print_goals(const std::vector<row>& rows, double fixed_s)
{
    double worst_ratio = 0;
    long worst_rss = 0;
    bool all_ran = true;
    for (const row& r : rows) {
        all_ran = all_ran && r.problem.empty();
        if (r.problem.empty())
            worst_ratio = std::max(worst_ratio, r.virtual_ns / r.least_ns);
        worst_rss = std::max(worst_rss, r.max_rss_kib);
    }
    // Virtual time over the median run's wall time, or over the fastest's,
    // less the fixed cost of a run when `less_s` gives it.
    auto speed = [&](const char* name, bool best, double less_s) {
        for (size_t i = 0; i < commands.size(); ++i)
            if (std::string(commands[i].name) == name && rows[i].problem.empty())
                return rows[i].virtual_ns / 1e9 /
                       ((best ? rows[i].best_wall_s : rows[i].wall_s) - less_s);
        return 0.0;
    };
    double plain = speed("wf 1024", false, 0);
    double traced = speed("wf 1024 --trace", false, 0);
    std::printf("\nFixed cost of a run (start, chip file load and save; the `?` run): %.2f ms\n",
                fixed_s * 1e3);
    std::printf("wf 1024: %.1fx in the fastest run; the median run less the fixed cost %.1fx\n",
                speed("wf 1024", true, 0), speed("wf 1024", false, fixed_s));
    std::printf("wf 1024 --trace: %.1fx in the fastest run; the median run less the fixed cost "
                "%.1fx\n",
                speed("wf 1024 --trace", true, 0), speed("wf 1024 --trace", false, fixed_s));
    std::printf("\nGoals:\n");
    std::printf("  virtual time within 0.1 %% of the floor: worst ratio %.5f, %s\n", worst_ratio,
                verdict(all_ran && worst_ratio <= RATIO_GOAL));
    std::printf("  wf 1024 at least %.0fx faster than virtual time: %.1fx, %s\n", SPEED_GOAL,
                plain, verdict(plain >= SPEED_GOAL));
    std::printf("  wf 1024 with --trace at least %.0fx: %.1fx, %s\n", TRACE_SPEED_GOAL, traced,
                verdict(traced >= TRACE_SPEED_GOAL));
    std::printf("  peak memory below 8 MiB: %ld KiB, %s\n", worst_rss,
                verdict(worst_rss < MEMORY_GOAL_KIB));
    return all_ran ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string sim = argc > 1 ? argv[1] : LPT1200_SIM_PATH;
    scratch_dir dir;
    if (dir.path.empty()) {
        std::fprintf(stderr, "bench_commands: cannot make a scratch directory\n");
        return 1;
    }
    write_pattern(dir.path / "flash.bin", 1024, 11);
    write_pattern(dir.path / "eeprom.bin", 64, 5);

    std::printf("Simulator, %llu ns per port access; wall time the median of %d runs\n\n",
                static_cast<unsigned long long>(IO_TIME_NS), WALL_RUNS);
    std::printf("| command          | virtual ms  | floor ms    | ratio    | wall ms  | speed   | "
                "RSS KiB |\n");
    std::printf("|------------------|-------------|-------------|----------|----------|---------|"
                "---------|\n");
    std::vector<row> rows;
    for (const bench_command& command : commands) {
        rows.push_back(measure(sim, dir, command));
        print_row(command, rows.back());
        std::fflush(stdout);
    }
    return print_goals(rows, fixed_cost_s(sim, dir));
}

// The simulator's benchmark: for each command, the run's virtual time (read
// from the simulator's own event log) against the floor that the waits and
// the port accesses allow, the wall time of the run and the simulator's peak
// memory, printed as a table; then each goal with the figure it is judged on
// (the fastest of the runs), the goal and the ratio of the two.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_goals.hpp"
#include "floor_model.hpp"
#include "program_images.hpp"
#include "sim_log.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr uint64_t IO_TIME_NS = 1000;
constexpr int WALL_RUNS = 15;  // the table shows their median, the goals the fastest
constexpr double RATIO_GOAL = 1.001;
constexpr double WF_SPEED_GOAL = 500.0;
constexpr double WF_TRACE_SPEED_GOAL = 350.0;
constexpr double RF_SPEED_GOAL = 150.0;
// The ATmega328P's 32 KiB: wf and program at the AT90S1200's wf speed.
constexpr double MEGA_WRITE_SPEED_GOAL = WF_SPEED_GOAL;
constexpr double MEGA_RF_SPEED_GOAL = 300.0;
constexpr double LIST_WALL_GOAL_MS = 1.5;
constexpr double MEMORY_GOAL_KIB = 8 * 1024;
constexpr double PROGRAM_BLINK_GOAL_MS = 250;
constexpr double PROGRAM_PADDED_GOAL_MS = 1100;
constexpr double PROGRAM_RANDOM_RATIO_GOAL = 1.05;
constexpr double PROGRAM_MEGA_RATIO_GOAL = 1.2;
constexpr double PROGRAM_TINY_BLINK_GOAL_MS = 120;
constexpr double PROGRAM_MEGA_EEPROM_RATIO_GOAL = 1.3;

struct bench_command {
    const char* name;
    std::vector<std::string> options;  // the simulator's and the programmer's, besides --chip
    std::vector<std::string> words;    // the command
    floor_cost floor;
    // The floor counts every access and wait the command makes; program's
    // counts only what the datasheets' algorithm needs, and has goals of
    // its own.
    bool exact_floor = true;
    const char* chip = "chip";          // the chip file, in the run's folder
    std::vector<std::string> setup = {};  // a command run on the chip first, not measured
    std::vector<std::string> setup_options = {};  // the setup's, for the chip as it was before
};

bench_command spec_row(const char* name, std::vector<std::string> options, std::vector<std::string> words,
                       const command_shape& shape)
{
    return {name, std::move(options), std::move(words), run_floor(shape)};
}

// `sck_delay`: an --sck-delay that fits the chip's clock, so that each bit
// is the one its floor counts; empty: the default.
bench_command program_row(const program_bench_run& run, const char* sck_delay = "")
{
    std::vector<std::string> options;
    if (*sck_delay != '\0')
        options = {"--sck-delay", sck_delay};
    return {run.name, options, run.words, program_floor(run.shape, IO_TIME_NS), false};
}

// The part in the socket and named to the programmer, on a chip file of its own.
bench_command part_row(const program_bench_run& run, const char* part, const char* chip, const char* sck_delay,
                       std::vector<std::string> setup = {})
{
    bench_command row = program_row(run, sck_delay);
    row.options.insert(row.options.end(), {"--chip-part", part, "--part", part});
    row.chip = chip;
    row.setup = std::move(setup);
    row.setup_options = {"--chip-part", part, "--part", part};
    return row;
}

// In this order the chip is erased before it is written and written before
// it is verified, so every command ends with "Ok".
const std::vector<bench_command> commands = {
    spec_row("rst", {}, {"rst"}, {0, 0, 0}),
    spec_row("sign", {}, {"sign"}, {4, 0, 0}),
    spec_row("check", {}, {"check"}, {4 + 1024 + 64, 0, 0}),
    spec_row("erase", {}, {"erase"}, {0, 0, 1}),
    spec_row("wf 1024", {}, {"wf", "flash.bin"}, {0, 1024, 0}),
    spec_row("vf 1024", {}, {"vf", "flash.bin"}, {1024, 0, 0}),
    spec_row("rf 1024", {}, {"rf", "flash.out"}, {1024, 0, 0}),
    spec_row("we 64", {}, {"we", "eeprom.bin"}, {0, 64, 0}),
    spec_row("ve 64", {}, {"ve", "eeprom.bin"}, {64, 0, 0}),
    spec_row("re 64", {}, {"re", "eeprom.out"}, {64, 0, 0}),
    spec_row("wf 1024 --trace", {"--trace", "run.vcd"}, {"wf", "flash.bin"}, {0, 1024, 0}),
    // A chip at 3.2 V and a programmer told so: the floor has the longer waits.
    spec_row("erase at 3.2 V", {"--chip-supply", "3.2", "--supply", "3.2"}, {"erase"}, {0, 0, 1, 3200}),
    spec_row("wf 1024 at 3.2 V", {"--chip-supply", "3.2", "--supply", "3.2"}, {"wf", "flash.bin"},
             {0, 1024, 0, 3200}),
    program_row(PROGRAM_BLINK),
    program_row(PROGRAM_PADDED),
    program_row(PROGRAM_RANDOM, "2"),
    // As they ship, on their 8 MHz oscillator divided by 8; the second
    // ATmega328P with CKDIV8 unprogrammed.
    part_row(PROGRAM_MEGA_1MHZ, "atmega328p", "chip-m328p", "3"),
    // wf and rf at the default --sck-delay, as a user runs them.
    part_row(MEGA_RF, "atmega328p", "chip-m328p", ""),
    part_row(MEGA_WF, "atmega328p", "chip-m328p-wf", "", {"erase"}),
    part_row(PROGRAM_MEGA_8MHZ, "atmega328p", "chip-m328p-8mhz", "1", {"fl", "0xE2"}),
    part_row(PROGRAM_TINY_BLINK, "attiny85", "chip-t85", ""),
    part_row(PROGRAM_MEGA_EEPROM, "atmega328p", "chip-m328p", ""),
};

struct row {
    double virtual_ns = 0;
    double least_ns = 0;     // the floor
    double wall_s = 0;       // the median run
    double best_wall_s = 0;  // the fastest run
    long max_rss_kib = 0;
    std::string problem;  // empty when the run went as it should
};

void write_pattern(const std::filesystem::path& file, unsigned size, unsigned seed)
{
    std::ofstream out(file, std::ios::binary);
    for (unsigned i = 0; i < size; ++i)
        out.put(static_cast<char>((i * 37 + seed) & 0xFF));
}

std::vector<std::string> sim_argv(const std::string& sim, const temp_dir& dir,
                                  const bench_command& command, bool log)
{
    std::vector<std::string> argv = {sim, "--chip", dir.file(command.chip)};
    if (log)
        argv.push_back("--log");
    argv.insert(argv.end(), command.options.begin(), command.options.end());
    argv.push_back("--");
    argv.insert(argv.end(), command.words.begin(), command.words.end());
    return argv;
}

// One run with --log for the virtual time; the wall time and the memory come
// from runs without it, as a user runs the program.
row measure(const std::string& sim, const temp_dir& dir, const bench_command& command)
{
    row result;
    result.least_ns = floor_ns(command.floor, IO_TIME_NS);
    if (!command.setup.empty()) {
        bench_command setup = command;
        setup.options = command.setup_options;
        setup.words = command.setup;
        const child_result first = child_process_run(sim_argv(sim, dir, setup, false), {.cwd = dir.path});
        // Appended rather than added: g++ 12 warns falsely of an overlapping copy.
        if (first.status != 0)
            result.problem.append("the setup ").append(command.setup.front()).append(" failed: ").append(first.out);
    }
    // The log goes to a file: a child's peak memory counts that of this
    // process, as high as it ever was, and a long log held here would
    // count in every run after it.
    std::vector<std::string> logged = {"/bin/sh", "-c", "exec \"$@\" 2> run.log", "sh"};
    const std::vector<std::string> argv = sim_argv(sim, dir, command, true);
    logged.insert(logged.end(), argv.begin(), argv.end());
    const child_result logged_run = child_process_run(logged, {.cwd = dir.path});
    const log_findings log = log_read_file(dir.file("run.log"));
    if (result.problem.empty())
        result.problem = run_problem(logged_run, log);
    result.virtual_ns = log.end_ns;
    std::vector<double> walls;
    for (int i = 0; i < WALL_RUNS && result.problem.empty(); ++i) {
        child_result run =
            child_process_run(sim_argv(sim, dir, command, false), {.cwd = dir.path});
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
// pays for starting the process and loading (and saving, when it changed)
// the chip file.
row measure_list(const std::string& sim, const temp_dir& dir)
{
    const bench_command list = spec_row("?", {}, {"?"}, {0, 0, 0});
    row result;
    std::vector<double> walls;
    for (int i = 0; i < WALL_RUNS; ++i) {
        const child_result run =
            child_process_run(sim_argv(sim, dir, list, false), {.cwd = dir.path});
        if (run.status != 0)
            result.problem = "exit status " + std::to_string(run.status);
        walls.push_back(run.wall_s);
        result.max_rss_kib = std::max(result.max_rss_kib, run.max_rss_kib);
    }
    std::sort(walls.begin(), walls.end());
    result.wall_s = walls[walls.size() / 2];
    result.best_wall_s = walls.front();
    return result;
}

void print_row(const bench_command& command, const row& r)
{
    if (!r.problem.empty()) {
        std::printf("| %-20s | %s |\n", command.name, r.problem.c_str());
        return;
    }
    std::printf("| %-20s | %11.3f | %11.3f | %8.5f | %8.2f | %8.2f | %7.1f | %7ld |\n",
                command.name, r.virtual_ns / 1e6, r.least_ns / 1e6, r.virtual_ns / r.least_ns,
                r.wall_s * 1e3, r.best_wall_s * 1e3, r.virtual_ns / 1e9 / r.wall_s,
                r.max_rss_kib);
}

// The row of the command `name` when it ran; nullptr when it did not.
const row* row_of(const std::vector<row>& rows, const char* name)
{
    for (size_t i = 0; i < commands.size(); ++i)
        if (std::string(commands[i].name) == name && rows[i].problem.empty())
            return &rows[i];
    return nullptr;
}

// Virtual time over the fastest run's wall time; 0 when the command did not run.
double best_speed(const std::vector<row>& rows, const char* name)
{
    const row* r = row_of(rows, name);
    return r != nullptr ? r->virtual_ns / 1e9 / r->best_wall_s : 0.0;
}

// A run's virtual time in ms; far past any goal when it did not run.
double virtual_ms(const std::vector<row>& rows, const char* name)
{
    const row* r = row_of(rows, name);
    return r != nullptr ? r->virtual_ns / 1e6 : 1e9;
}

double floor_ratio(const std::vector<row>& rows, const char* name)
{
    const row* r = row_of(rows, name);
    return r != nullptr ? r->virtual_ns / r->least_ns : 1e9;
}

std::vector<goal> goals_of(const std::vector<row>& rows, const row& list)
{
    double worst_ratio = 0;
    long worst_rss = list.max_rss_kib;
    bool all_ran = list.problem.empty();
    for (size_t i = 0; i < rows.size(); ++i) {
        const row& r = rows[i];
        all_ran = all_ran && r.problem.empty();
        if (r.problem.empty() && commands[i].exact_floor)
            worst_ratio = std::max(worst_ratio, r.virtual_ns / r.least_ns);
        worst_rss = std::max(worst_rss, r.max_rss_kib);
    }
    return {
        {"virtual time / floor, all but program", all_ran ? worst_ratio : 1e9, RATIO_GOAL, false, "",
         5},
        {"wf 1024: virtual time / wall time", best_speed(rows, "wf 1024"), WF_SPEED_GOAL, true,
         "x", 1},
        {"wf 1024 --trace: the same", best_speed(rows, "wf 1024 --trace"), WF_TRACE_SPEED_GOAL,
         true, "x", 1},
        {"rf 1024: the same", best_speed(rows, "rf 1024"), RF_SPEED_GOAL, true, "x", 1},
        {"m328p wf 32 KiB: the same", best_speed(rows, MEGA_WF.name), MEGA_WRITE_SPEED_GOAL, true, "x", 1},
        {"m328p rf 32 KiB: the same", best_speed(rows, MEGA_RF.name), MEGA_RF_SPEED_GOAL, true, "x", 1},
        {"program 32 KiB, m328p 1 MHz: the same", best_speed(rows, PROGRAM_MEGA_1MHZ.name),
         MEGA_WRITE_SPEED_GOAL, true, "x", 1},
        {"a `?` run: wall time", list.best_wall_s * 1e3, LIST_WALL_GOAL_MS, false, "ms", 2},
        {"peak memory, every run", static_cast<double>(worst_rss) / 1024.0, MEMORY_GOAL_KIB / 1024, false, "MiB", 2},
        {"program blink.hex: virtual time", virtual_ms(rows, PROGRAM_BLINK.name),
         PROGRAM_BLINK_GOAL_MS, false, "ms", 1},
        {"program blink 1 KiB: virtual time", virtual_ms(rows, PROGRAM_PADDED.name),
         PROGRAM_PADDED_GOAL_MS, false, "ms", 1},
        {"program random 1 KiB: virtual / floor", floor_ratio(rows, PROGRAM_RANDOM.name),
         PROGRAM_RANDOM_RATIO_GOAL, false, "", 5},
        {"program 32 KiB, m328p 1 MHz: / floor", floor_ratio(rows, PROGRAM_MEGA_1MHZ.name),
         PROGRAM_MEGA_RATIO_GOAL, false, "", 3},
        {"program 32 KiB, m328p 8 MHz: / floor", floor_ratio(rows, PROGRAM_MEGA_8MHZ.name),
         PROGRAM_MEGA_RATIO_GOAL, false, "", 3},
        {"program blink.hex, t85: virtual time", virtual_ms(rows, PROGRAM_TINY_BLINK.name),
         PROGRAM_TINY_BLINK_GOAL_MS, false, "ms", 1},
        {"program EEPROM 1 KiB, m328p: / floor", floor_ratio(rows, PROGRAM_MEGA_EEPROM.name),
         PROGRAM_MEGA_EEPROM_RATIO_GOAL, false, "", 3},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    std::string sim = argc > 1 ? argv[1] : LPT1200_SIM_PATH;
    temp_dir dir;
    write_pattern(dir.file("flash.bin"), 1024, 11);
    write_pattern(dir.file("eeprom.bin"), 64, 5);
    if (!program_images_write(dir.path)) {
        std::fprintf(stderr, "bench_commands: the example's images cannot be read\n");
        return 1;
    }

    std::printf("Simulator, %llu ns per port access; wall time of %d runs: the median and "
                "the fastest\n\n",
                static_cast<unsigned long long>(IO_TIME_NS), WALL_RUNS);
    std::printf("| command              | virtual ms  | floor ms    | ratio    | wall ms  | best ms  "
                "| speed   | RSS KiB |\n");
    std::printf("|----------------------|-------------|-------------|----------|----------|----------"
                "|---------|---------|\n");
    std::vector<row> rows;
    for (const bench_command& command : commands) {
        rows.push_back(measure(sim, dir, command));
        print_row(command, rows.back());
        std::fflush(stdout);
    }
    const row list = measure_list(sim, dir);
    std::printf("\nA `?` run (start, chip file load, no time base): median %.2f ms, fastest "
                "%.2f ms\n",
                list.wall_s * 1e3, list.best_wall_s * 1e3);
    return print_goals(goals_of(rows, list), WALL_RUNS);
}

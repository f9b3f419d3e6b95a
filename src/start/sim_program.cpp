// lpt1200-sim as a program: takes the simulator's options, takes the chip's
// state file for the run, builds the simulated PC from them, runs the
// programmer on it, and when the process ends saves the chip's state and
// closes the trace.
#include "start/sim_program.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/options.hpp"
#include "cli/reason.hpp"
#include "link/cables.hpp"
#include "pc/console.hpp"
#include "pc/exit_status.hpp"
#include "pc/interrupt.hpp"
#include "pc/pc_driver.hpp"
#include "start/program_start.hpp"
#include "start/sim_ports.hpp"
#include "pc/sim/chip_file.hpp"
#include "pc/sim/chip_session.hpp"
#include "pc/sim/event_log.hpp"
#include "pc/vcd_trace.hpp"

namespace {

struct sim_session {
    sim_options options;
    std::string chip_path;
    chip_state state;
    std::unique_ptr<event_log> log;
    std::unique_ptr<vcd_trace> trace;
    std::unique_ptr<sim_pc> pc;
    std::unique_ptr<pc_driver<sim_pc>> driver;
    std::vector<char*> words;
};

// Lives until the exit handlers have run: they were registered after it.
sim_session run;

// One line, whatever bytes a quoted value brought along.
void say(const std::string& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "lpt1200-sim: %s\n", one_line(message).c_str());
}

[[noreturn]] void exit_with(const std::string& message)
{
    say(message);
    chip_session_abandon();
    std::_Exit(2);
}

// A run that a signal ended keeps its status, 128 + the signal's number.
void exit_at_end_with(const std::string& message)
{
    if (interrupt_signal() == 0)
        exit_with(message);
    say(message);
}

// The chip is saved: the run ends through the rest of the way out, with
// status 2 unless a signal ended it.
void trace_failed_at_end(const std::string& message)
{
    say(message);
    if (interrupt_signal() == 0)
        exit_status_fail(2);
}

// Registered before the time base is installed, so it runs after its removal.
void finish_at_exit()
{
    const uint64_t end_ns = run.pc->now_ns();
    if (!run.pc->timer_restored())
        run.log->note(end_ns, "time base still installed at exit");
    run.pc->end_of_run();
    run.log->note(end_ns, "end of run");
    std::string chip_error = run.options.sequence.save_error;
    std::string trace_error;
    const bool chip_failed = chip_session_save(run.state, chip_error) != 0 || !chip_error.empty();
    const bool trace_failed = run.trace && run.trace->finish(end_ns, trace_error) != 0;
    if (chip_failed)
        exit_at_end_with(chip_error);
    if (trace_failed)
        trace_failed_at_end(trace_error);
}

void load_chip()
{
    run.chip_path =
        run.options.chip_path.empty() ? chip_file_default_path() : run.options.chip_path;
    if (run.options.chip_path.empty())
        chip_file_make_default_folder(run.chip_path);
    std::string error;
    run.state = blank_chip_state(*run.options.config.chip_part);
    if (chip_session_open(run.chip_path, run.state, stderr, "lpt1200-sim", error) != 0)
        exit_with(error);
}

void load_sequence()
{
    chip_sequence& sequence = run.options.sequence;
    if (sequence.chips.empty())
        return;
    std::string error;
    if (chip_sequence_load(sequence, *run.options.config.chip_cable, *run.options.config.chip_part, error) != 0)
        exit_with(error);
    // With --no-chip the run starts before the first chip is in the socket.
    sequence.starts_empty = !run.options.config.chip;
    run.options.config.sequence = &sequence;
}

void open_trace()
{
    if (run.options.trace_path.empty())
        return;
    run.trace = std::make_unique<vcd_trace>();
    std::string error;
    if (run.trace->open(run.options.trace_path, error) != 0)
        exit_with(error);
}

}  // namespace

void sim_program(int argc, char** argv, void (*adjust)(sim_options&))
{
    exit_status_reserve();
    if (standard_streams_open() != 0)
        std::exit(2);
    std::string error;
    if (sim_options_parse(argc, argv, run.options, error) != 0)
        exit_with(error);
    if (adjust != nullptr)
        adjust(run.options);
    if (run.options.help) {
        sim_options_help(argv);
        std::exit(0);
    }
    if (shared_options.version) {
        options_version(stdout, "lpt1200-sim");
        std::exit(0);
    }
    const int first = run.options.first_word;
    options_lists(shared_options, first < argc ? argv[first] : nullptr);
    cable_use(*shared_options.cable);
    run.words = program_words(argc, argv, run.options.first_word);
    sim_ports_split(argc, argv, run.options, run.words, exit_with);
    load_chip();
    load_sequence();
    open_trace();
    run.log = std::make_unique<event_log>(run.options.log ? stderr : nullptr);
    run.options.config.wait_left = pc_clock_wait_left;
    run.pc = std::make_unique<sim_pc>(run.options.config, run.state, *run.log, run.trace.get());
    run.driver = std::make_unique<pc_driver<sim_pc>>(*run.pc);
    driver_install(run.driver.get());
    exit_register(finish_at_exit);
    program_start(shared_options, "--bios sets the simulated table", run.words);
}

const sim_pc* sim_program_pc() { return run.pc.get(); }

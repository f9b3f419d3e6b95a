// lpt1200-sim: takes the simulator's options, builds the simulated PC from
// them and the chip's state file, runs the programmer on it and saves the
// chip's state when the process ends.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/run.hpp"
#include "pc/console.hpp"
#include "pc/interrupt.hpp"
#include "pc/pc_machine.hpp"
#include "pc/sim/chip_file.hpp"
#include "pc/sim/event_log.hpp"
#include "pc/sim/sim_options.hpp"
#include "pc/sim/sim_pc.hpp"

namespace {

struct sim_session {
    sim_options options;
    std::string chip_path;
    chip_state state;
    std::unique_ptr<event_log> log;
    std::unique_ptr<sim_pc> pc;
    std::vector<char*> words;
};

// Lives until the exit handlers have run: they were registered after it.
sim_session run;

[[noreturn]] void fail(const std::string& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "lpt1200-sim: %s\n", message.c_str());
    std::_Exit(2);
}

// The default place is ours to make; a path the user gave must exist.
void make_default_directory()
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(run.chip_path).parent_path(),
                                        ignored);
}

void save_at_exit()
{
    if (!run.pc->timer_restored())
        run.log->note(run.pc->now_ns(), "time base still installed at exit");
    if (run.options.chip_path.empty())
        make_default_directory();
    std::string error;
    if (chip_file_save(run.chip_path, run.state, error) != 0)
        fail(error);
}

void load_chip()
{
    run.chip_path =
        run.options.chip_path.empty() ? chip_file_default_path() : run.options.chip_path;
    run.state = blank_chip_state();
    std::string error;
    if (chip_file_load(run.chip_path, run.state, error) != 0)
        fail(error);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    if (sim_options_parse(argc, argv, run.options, error) != 0)
        fail(error);
    if (run.options.help) {
        std::fputs(sim_options_help, stdout);
        return 0;
    }
    load_chip();
    run.log = std::make_unique<event_log>(run.options.log ? stderr : nullptr);
    run.pc = std::make_unique<sim_pc>(run.options.config, run.state, *run.log);
    pc_install(run.pc.get());
    console_setup();
    std::atexit(save_at_exit);
    interrupt_install();

    run.words.push_back(argv[0]);
    for (int i = run.options.first_word; i < argc; ++i)
        run.words.push_back(argv[i]);
    run.words.push_back(nullptr);
    lpt1200_main(static_cast<int>(run.words.size() - 1), run.words.data());
}

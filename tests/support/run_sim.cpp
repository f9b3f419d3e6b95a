// Runs of lpt1200-sim as a child process, plain or interrupted by a signal
// at a point its stderr shows.
#include "support/run_sim.hpp"

namespace {

std::vector<std::string> sim_argv(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {LPT1200_SIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

sim_run run_sim(const std::vector<std::string>& args, const std::vector<std::string>& env,
                const std::string& cwd)
{
    return child_process_run(sim_argv(args), {.env = env, .cwd = cwd});
}

sim_run run_sim_interrupted(const std::vector<std::string>& args, int signal,
                            const std::string& trigger, unsigned count,
                            const std::vector<std::string>& env, const std::string& cwd)
{
    bool sent = false;
    const auto interrupt = [&](pid_t pid, const std::string& err) {
        if (!sent && occurrences(err, trigger) >= count) {
            kill(pid, signal);
            sent = true;
        }
    };
    return child_process_run(sim_argv(args), {.env = env, .cwd = cwd, .watcher = interrupt});
}

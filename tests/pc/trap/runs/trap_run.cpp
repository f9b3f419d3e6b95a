// The trapped runs of the tests, each with a time limit well beyond its
// length, so that a run that hangs fails its test instead of the suite.
#include "trap_run.hpp"

namespace {

constexpr int RUN_LIMIT_MS = 120000;

}  // namespace

child_result run_trapped(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& cwd,
                         const std::function<void(pid_t, const std::string&)>& watcher)
{
    std::vector<std::string> all_env = {std::string("LD_PRELOAD=") + LPT1200_TRAP_PRELOAD};
    all_env.insert(all_env.end(), env.begin(), env.end());
    return child_process_run(argv, {.env = all_env, .cwd = cwd, .limit_ms = RUN_LIMIT_MS,
                                    .watcher = watcher});
}

child_result run_lpt1200_trapped(const std::vector<std::string>& words, const std::string& chip,
                                 const std::string& log, const std::string& cwd,
                                 const std::vector<std::string>& env)
{
    std::vector<std::string> argv = {LPT1200_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<std::string> all_env = {"LPT1200_TRAP_CHIP=" + chip, "LPT1200_TRAP_LOG=" + log};
    all_env.insert(all_env.end(), env.begin(), env.end());
    return run_trapped(argv, all_env, cwd);
}

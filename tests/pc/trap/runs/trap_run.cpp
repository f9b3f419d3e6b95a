// The trapped runs of the tests, each with a time limit well beyond its
// length, so that a run that hangs fails its test instead of the suite.
#include "trap_run.hpp"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "pc/linux/port_lock.hpp"

namespace {

constexpr int RUN_LIMIT_MS = 120000;
constexpr unsigned FIRST_BASE = 0x1000;
constexpr unsigned BASE_STEP = 8;
constexpr unsigned BASE_COUNT = (0xFFF8 - FIRST_BASE) / BASE_STEP;

}  // namespace

child_result run_trapped(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& cwd, const run_watcher& watcher)
{
    std::vector<std::string> all_env = {std::string("LD_PRELOAD=") + LPT1200_TRAP_PRELOAD};
    all_env.insert(all_env.end(), env.begin(), env.end());
    return child_process_run(argv, {.env = all_env, .cwd = cwd, .limit_ms = RUN_LIMIT_MS,
                                    .watcher = watcher});
}

uint16_t test_port_base()
{
    return static_cast<uint16_t>(FIRST_BASE +
                                 static_cast<unsigned>(getpid()) % BASE_COUNT * BASE_STEP);
}

std::string port_word(uint16_t base)
{
    char word[8];
    std::snprintf(word, sizeof word, "0x%X", base);
    return word;
}

child_result run_lpt1200_trapped(const trap_setup& setup, const std::vector<std::string>& command,
                                 const std::string& cwd, const std::vector<std::string>& env,
                                 const run_watcher& watcher)
{
    std::vector<std::string> argv = {LPT1200_PATH};
    argv.insert(argv.end(), setup.options.begin(), setup.options.end());
    argv.push_back(port_word(setup.base));
    argv.insert(argv.end(), command.begin(), command.end());
    std::vector<std::string> all_env = {"LPT1200_TRAP_BASE=" + port_word(setup.base),
                                        "LPT1200_TRAP_CHIP=" + setup.chip,
                                        "LPT1200_TRAP_LOG=" + setup.log};
    all_env.insert(all_env.end(), env.begin(), env.end());
    return run_trapped(argv, all_env, cwd, watcher);
}

port_lock_cleanup::port_lock_cleanup(uint16_t base)
    : path(port_lock_path("/", base)), existed(std::filesystem::exists(path))
{
}

port_lock_cleanup::~port_lock_cleanup()
{
    std::error_code ignored;
    if (!existed)
        std::filesystem::remove(path, ignored);
}

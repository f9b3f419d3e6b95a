// Child-process runs of lpt1200-sim: fork and execve with both output pipes
// drained together, so a child that fills one pipe never blocks.
#include "support/run_sim.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<std::string> child_environment(const std::vector<std::string>& added)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string current = *entry;
        std::string name = current.substr(0, current.find('='));
        bool replaced = false;
        for (const std::string& add : added)
            replaced = replaced || add.substr(0, add.find('=')) == name;
        if (!replaced)
            result.push_back(current);
    }
    result.insert(result.end(), added.begin(), added.end());
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Only async-signal-safe calls between fork and execve.
[[noreturn]] void exec_child(int out_fd, int err_fd, const char* cwd, char** argv, char** envp)
{
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0)
        _exit(126);
    if (*cwd != '\0' && chdir(cwd) != 0)
        _exit(126);
    execve(argv[0], argv, envp);
    _exit(127);
}

// Reads both pipes until both are closed; `heard` sees the output so far
// after each read.
void drain(int out_fd, int err_fd, sim_run& run, const std::function<void(const sim_run&)>& heard)
{
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
                heard(run);
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

sim_run run_child(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const std::string& cwd,
                  const std::function<void(pid_t, const sim_run&)>& heard)
{
    std::vector<std::string> argv_strings = {LPT1200_SIM_PATH};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = child_environment(env);
    std::vector<char*> argv = pointers(argv_strings);
    std::vector<char*> envp = pointers(env_strings);

    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
        exec_child(out_pipe[1], err_pipe[1], cwd.c_str(), argv.data(), envp.data());
    close(out_pipe[1]);
    close(err_pipe[1]);

    sim_run run{0, "", ""};
    drain(out_pipe[0], err_pipe[0], run, [&](const sim_run& so_far) { heard(pid, so_far); });
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
    return run;
}

}  // namespace

sim_run run_sim(const std::vector<std::string>& args, const std::vector<std::string>& env,
                const std::string& cwd)
{
    return run_child(args, env, cwd, [](pid_t, const sim_run&) {});
}

sim_run run_sim_interrupted(const std::vector<std::string>& args, int signal,
                            const std::string& trigger, unsigned count,
                            const std::vector<std::string>& env, const std::string& cwd)
{
    bool sent = false;
    return run_child(args, env, cwd, [&](pid_t pid, const sim_run& so_far) {
        if (!sent && occurrences(so_far.err, trigger) >= count) {
            kill(pid, signal);
            sent = true;
        }
    });
}

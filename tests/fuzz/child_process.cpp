// posix_spawn, both pipes drained together; a child still running at the
// time limit is killed, so that a hang ends as a finding and not as a stall.
#include "child_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

int64_t monotonic_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::vector<std::string> child_environment(const std::vector<std::string>& added)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string current = *entry;
        std::string name = current.substr(0, current.find('=') + 1);
        bool replaced = false;
        for (const std::string& add : added)
            replaced = replaced || add.compare(0, name.size(), name) == 0;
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

// posix_spawn rather than fork: a fork copies the sanitizers' large page
// tables for every child, which costs more than the child's whole run.
pid_t spawn_child(int out_fd, int err_fd, const char* cwd, char** argv, char** envp)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    posix_spawn_file_actions_addchdir_np(&actions, cwd);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reads both pipes until both are closed or the limit passes (false then);
// closes them either way.
bool drain(int out_fd, int err_fd, child_outcome& outcome, int64_t end_ms)
{
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open_count = 2;
    bool in_time = true;
    while (open_count > 0 && in_time) {
        const int64_t left = end_ms - monotonic_ms();
        in_time = left > 0;
        if (!in_time || poll(fds, 2, static_cast<int>(left)) <= 0)
            continue;
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || fd.revents == 0)
                continue;
            char buffer[65536];
            ssize_t got = read(fd.fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[&fd - fds]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fd.fd);
                fd.fd = -1;
                --open_count;
            }
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    return in_time;
}

// A child that closed its output may still run on: it is given until the limit.
bool exited_in_time(pid_t pid, int64_t end_ms)
{
    siginfo_t info{};
    while (monotonic_ms() < end_ms) {
        info.si_pid = 0;
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return true;
        usleep(200);
    }
    return false;
}

}  // namespace

child_outcome child_process_run(const std::vector<std::string>& argv,
                                const std::vector<std::string>& env, const std::string& cwd,
                                int limit_ms)
{
    std::vector<std::string> argv_strings = argv;
    std::vector<std::string> env_strings = child_environment(env);
    std::vector<char*> argv_pointers = pointers(argv_strings);
    std::vector<char*> env_pointers = pointers(env_strings);

    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        std::abort();
    const int64_t end_ms = monotonic_ms() + limit_ms;
    const pid_t pid = spawn_child(out_pipe[1], err_pipe[1], cwd.c_str(), argv_pointers.data(),
                                  env_pointers.data());
    if (pid < 0)
        std::abort();
    close(out_pipe[1]);
    close(err_pipe[1]);

    child_outcome outcome{0, false, "", ""};
    outcome.timed_out =
        !drain(out_pipe[0], err_pipe[0], outcome, end_ms) || !exited_in_time(pid, end_ms);
    if (outcome.timed_out)
        kill(pid, SIGKILL);
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    outcome.status =
        WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
    return outcome;
}

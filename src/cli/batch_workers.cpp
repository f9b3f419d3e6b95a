// The signals that end a run are blocked from before the first fork until
// the parent's handler is in, so none is lost between and each worker starts
// with the dispositions the program began with. A worker also gets a
// terminal's Ctrl-C from the terminal itself: a second one is harmless, since
// a run acts on the first signal alone.
#include "cli/batch_workers.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int PASSED_ON[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int STREAMS = 2;  // standard output, standard error

struct worker {
    pid_t pid = 0;
    std::string prefix;         // "LPT2:"
    int from[STREAMS] = {-1, -1};
    std::string pending[STREAMS];  // the start of a line still to come
};

std::vector<worker> workers;
bool start_failed = false;
// The pids again, for the handler, which must not look into a vector.
pid_t worker_pids[BATCH_MOST_PORTS];
pid_t parent_pid = 0;
volatile std::sig_atomic_t worker_count = 0;
sigset_t saved_mask;

void pass_on(int number)
{
    const int saved = errno;
    for (std::sig_atomic_t i = 0; i < worker_count; ++i)
        kill(worker_pids[i], number);
    errno = saved;
}

sigset_t passed_on_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : PASSED_ON)
        sigaddset(&set, number);
    return set;
}

// A parent that dies leaves no worker driving its port unwatched: the worker
// gets SIGHUP, which ends its run as a hang-up does.
void become_worker(size_t index)
{
    for (size_t i = 0; i < index; ++i)
        for (int fd : workers[i].from)
            close(fd);
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (getppid() != parent_pid)
        raise(SIGHUP);
    sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
}

void write_whole(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // an output that takes no more loses the rest, as the worker's own would
        done += static_cast<size_t>(n);
    }
}

void hand_on(const worker& w, int stream, const std::string& line)
{
    std::string text = w.prefix;
    if (!line.empty())
        text.append(" ").append(line);
    text.append("\n");
    write_whole(stream == 0 ? STDOUT_FILENO : STDERR_FILENO, text);
}

// False at the end of the stream.
bool relay(worker& w, int stream)
{
    char chunk[4096];
    const ssize_t n = read(w.from[stream], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
        return true;
    std::string& pending = w.pending[stream];
    if (n <= 0) {
        if (!pending.empty())
            hand_on(w, stream, pending);
        close(w.from[stream]);
        w.from[stream] = -1;
        return false;
    }
    pending.append(chunk, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
        hand_on(w, stream, pending.substr(start, end - start));
    pending.erase(0, start);
    return true;
}

void relay_until_all_end()
{
    for (;;) {
        std::vector<pollfd> open;
        std::vector<std::pair<size_t, int>> whose;
        for (size_t i = 0; i < workers.size(); ++i)
            for (int s = 0; s < STREAMS; ++s)
                if (workers[i].from[s] >= 0) {
                    open.push_back({workers[i].from[s], POLLIN, 0});
                    whose.emplace_back(i, s);
                }
        if (open.empty())
            return;
        if (poll(open.data(), open.size(), -1) < 0) {
            if (errno == EINTR)
                continue;  // a signal, passed on already
            // Nothing more can be handed on: the workers' next lines end them.
            for (const pollfd& each : open)
                close(each.fd);
            return;
        }
        for (size_t k = 0; k < open.size(); ++k)
            if (open[k].revents != 0)
                relay(workers[whose[k].first], whose[k].second);
    }
}

int status_of(pid_t pid)
{
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0)
        if (errno != EINTR)
            return 1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : 1;
}

void install_pass_on()
{
    struct sigaction action = {};
    action.sa_handler = pass_on;
    sigemptyset(&action.sa_mask);
    for (int number : PASSED_ON) {
        // Ignored when the program started (a shell's background job): the
        // workers ignore it too, as a run on one port would.
        struct sigaction current = {};
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaction(number, &action, nullptr);
    }
    // A reader of ours that went away costs its lines, not the workers' run.
    signal(SIGPIPE, SIG_IGN);
}

enum fork_result { FORK_PARENT, FORK_WORKER, FORK_FAILED };

fork_result fork_one(const batch_port& port, std::string& error)
{
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        error = std::string("no pipe for the worker on ") + port.label + ": " + std::strerror(errno);
        return FORK_FAILED;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("no worker for ") + port.label + ": " + std::strerror(errno);
        return FORK_FAILED;
    }
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (int fd : {out[0], out[1], err[0], err[1]})
            close(fd);
        return FORK_WORKER;
    }
    close(out[1]);
    close(err[1]);
    worker w;
    w.pid = pid;
    w.prefix = port.label + ":";
    w.from[0] = out[0];
    w.from[1] = err[0];
    workers.push_back(w);
    worker_pids[worker_count] = pid;
    worker_count = worker_count + 1;
    return FORK_PARENT;
}

}  // namespace

int batch_workers_start(const std::vector<batch_port>& ports, std::string& error)
{
    std::fflush(nullptr);
    parent_pid = getpid();
    const sigset_t blocked = passed_on_set();
    sigprocmask(SIG_BLOCK, &blocked, &saved_mask);
    for (size_t i = 0; i < ports.size() && i < BATCH_MOST_PORTS; ++i) {
        const fork_result forked = fork_one(ports[i], error);
        if (forked == FORK_FAILED) {
            start_failed = true;
            break;
        }
        if (forked == FORK_WORKER) {
            become_worker(i);
            return static_cast<int>(i);
        }
    }
    install_pass_on();
    if (start_failed)
        pass_on(SIGTERM);
    sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
    return BATCH_PARENT;
}

void batch_workers_finish(const char* program, const std::string& error)
{
    if (!error.empty())
        write_whole(STDERR_FILENO, std::string(program).append(": ").append(error).append("\n"));
    relay_until_all_end();
    int worst = start_failed ? 1 : 0;
    for (const worker& w : workers)
        worst = std::max(worst, status_of(w.pid));
    std::exit(worst);
}

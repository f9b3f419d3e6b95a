// liblpt1200-port-trap.so, loaded into an unmodified lpt1200 with LD_PRELOAD:
// ioperm and iopl succeed, and each in or out instruction that then faults
// (this kernel grants no port) is served by the simulator's adapter and
// AT90S1200 models on CLOCK_MONOTONIC and stepped over; a /dev/parport<N>
// the program opens is the kernel's parport driver on the same adapter,
// each of its ioctls answered as the driver answers it. Nothing is set up
// until the program first asks for ports or opens such a device, so other
// programs that inherit the variable are left alone. The chip's state is saved when the process exits,
// also through a signal, which lpt1200 turns into an exit.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/io.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "pc/outputs.hpp"
#include "pc/pc_timer.hpp"
#include "pc/sim/chip_file.hpp"
#include "pc/sim/chip_session.hpp"
#include "pc/trap/trap_config.hpp"
#include "pc/trap/trap_decode.hpp"
#include "pc/trap/trap_ports.hpp"
#include "pc/trap/trap_ppdev.hpp"

namespace {

struct trap_run {
    trap_config config;
    chip_state state;
    std::FILE* log_file = nullptr;
    std::unique_ptr<event_log> log;
    std::unique_ptr<trap_ports> ports;
    std::unique_ptr<trap_ppdev> ppdev;
    uint64_t start_ns = 0;
    pid_t owner = 0;  // a forked child does not save the chip
    struct sigaction previous = {};
};

// Built at the first ioperm or iopl; lives until the process ends.
trap_run* run = nullptr;

[[noreturn]] void exit_with(const std::string& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "lpt1200-port-trap: %s\n", message.c_str());
    chip_session_abandon();
    std::_Exit(2);
}

uint64_t now_ns() { return monotonic_ns() - run->start_ns; }

// Anything but a port instruction on a permitted port goes back to the
// action there was before, which then takes the signal: a fault by running
// the instruction again, a signal sent by someone by raising it again.
void not_ours(int number, const siginfo_t* info)
{
    sigaction(SIGSEGV, &run->previous, nullptr);
    if (info->si_code <= 0)
        raise(number);
}

void serve_port_instruction(int number, siginfo_t* info, void* context)
{
    greg_t* regs = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    port_instruction op{};
    if (info->si_code != SI_KERNEL ||
        !decode_port_instruction(reinterpret_cast<const uint8_t*>(regs[REG_RIP]), op))
        return not_ours(number, info);
    const auto port = static_cast<uint16_t>(op.immediate ? op.port_imm : regs[REG_RDX]);
    if (!run->ports->permitted(port))
        return not_ours(number, info);
    if (op.input) {
        const uint8_t value = run->ports->read(port);
        regs[REG_RAX] = static_cast<greg_t>((static_cast<uint64_t>(regs[REG_RAX]) & ~uint64_t{0xFF}) | value);
    } else {
        run->ports->write(now_ns(), port, static_cast<uint8_t>(regs[REG_RAX]));
    }
    regs[REG_RIP] += static_cast<greg_t>(op.length);
}

// A log on a full disk loses lines without a word from stdio: said at the
// end, once the chip is saved.
void check_log()
{
    if (run->log_file == nullptr)
        return;
    errno = 0;
    const bool flushed = std::fflush(run->log_file) == 0;
    if (flushed && std::ferror(run->log_file) == 0)
        return;
    const int err = errno;
    exit_with("cannot write log file " + run->config.log_path + ": " +
         (flushed || err == 0 ? std::string("lines of it were lost") : output_error_text(err)));
}

void save_at_exit()
{
    if (getpid() != run->owner)
        return;
    const uint64_t end_ns = now_ns();
    run->ports->end_of_run(end_ns);
    run->log->note(end_ns, "end of run");
    std::string error = run->config.sequence.save_error;
    if (chip_session_save(run->state, error) != 0 || !error.empty())
        exit_with(error);
    check_log();
}

// Held for the whole run, as the simulator holds it, so that a trapped run
// and a simulated one on the same chip file take turns.
void open_chip()
{
    if (run->config.chip_default)
        chip_file_make_default_folder(run->config.chip_path);
    std::string error;
    if (chip_session_open(run->config.chip_path, run->state, stderr, "lpt1200-port-trap", error) != 0)
        exit_with(error);
}

void load_sequence()
{
    chip_sequence& sequence = run->config.sequence;
    if (sequence.chips.empty())
        return;
    std::string error;
    sim_config& models = run->config.models;
    if (chip_sequence_load(sequence, *models.chip_cable, *models.chip_part, error) != 0)
        exit_with(error);
    models.sequence = &sequence;
}

void open_log()
{
    if (run->config.log_path.empty())
        return;
    int fd = -1;
    std::string reason;
    if (output_open_stream(run->config.log_path.c_str(), fd, reason) != 0)
        exit_with("cannot open log file " + run->config.log_path + ": " + reason);
    run->log_file = fdopen(fd, "w");
    if (run->log_file == nullptr)
        exit_with("cannot open log file " + run->config.log_path + ": " + std::strerror(errno));
}

void install_handler()
{
    struct sigaction action = {};
    action.sa_sigaction = serve_port_instruction;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &run->previous);
}

// `first` and `count`: the ports asked for first, which choose the
// process's own of a list of bases.
trap_ports& started(unsigned long first = 0, unsigned long count = 0)
{
    if (run != nullptr)
        return *run->ports;
    run = new trap_run;
    std::string error;
    if (trap_config_parse(trap_environment_read(), run->config, error) != 0)
        exit_with(error);
    trap_config_choose(run->config, first, count);
    run->state = blank_chip_state(*run->config.models.chip_part);
    open_chip();
    load_sequence();
    open_log();
    run->log = std::make_unique<event_log>(run->log_file);
    run->start_ns = monotonic_ns();
    run->owner = getpid();
    run->ports = std::make_unique<trap_ports>(run->config.models, run->state, *run->log);
    run->ppdev = std::make_unique<trap_ppdev>(run->config.models.adapter_base);
    install_handler();
    std::atexit(save_at_exit);
    return *run->ports;
}

// lpt1200's lock on a port: run/lock/lpt1200-XXXX.lock.
bool is_port_lock(int fd)
{
    const std::string prefix = "/run/lock/lpt1200-";
    char target[256];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 && std::string(target, static_cast<size_t>(length)).rfind(prefix, 0) == 0;
}

int result(int error)
{
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] int ioperm(unsigned long from, unsigned long num,
                                                       int turn_on) __THROW
{
    return result(started(from, num).permit(from, num, turn_on != 0));
}

extern "C" [[gnu::visibility("default")]] int iopl(int level) __THROW
{
    return result(started().permit_all(level));
}

// A trapped port belongs to this process alone, so lpt1200's lock on it
// (taken after ioperm) is granted without the machine's lock file: trapped
// runs side by side do not wait for each other, nor for a run on the
// machine's real port. Every other flock goes to the kernel.
extern "C" [[gnu::visibility("default")]] int flock(int fd, int operation) __THROW
{
    if (run != nullptr && is_port_lock(fd))
        return 0;
    return static_cast<int>(syscall(SYS_flock, fd, operation));
}

namespace {

// A device of ours takes a descriptor of its own (of /dev/null), so that no
// file the program opens later can take its number.
int open_device(const char* path, int flags, mode_t mode)
{
    if (!trap_ppdev::names_device(path))
        return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
    started();
    const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDWR | (flags & O_CLOEXEC)));
    if (fd >= 0)
        run->ppdev->opened(fd);
    return fd;
}

// An ioctl of the real driver reaches the port with inb or outb, which take
// a bus cycle of the port's, about a microsecond, however fast the call; the
// trap's answers in far less, so each waits out the rest of that time.
constexpr uint64_t PORT_ACCESS_NS = 1000;
uint64_t last_access_ns = 0;

uint64_t paced_now_ns()
{
    uint64_t now = now_ns();
    while (now < last_access_ns + PORT_ACCESS_NS)
        now = now_ns();
    last_access_ns = now;
    return now;
}

// The trap is set up part by part, and opens and closes files on the way.
bool is_device(int fd) { return run != nullptr && run->ppdev != nullptr && run->ppdev->owns(fd); }

mode_t mode_of(int flags, va_list& rest)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(rest, int)) : 0;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] int open(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = mode_of(flags, rest);
    va_end(rest);
    return open_device(path, flags, mode);
}

extern "C" [[gnu::visibility("default")]] int open64(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = mode_of(flags, rest);
    va_end(rest);
    return open_device(path, flags, mode);
}

extern "C" [[gnu::visibility("default")]] int ioctl(int fd, unsigned long request, ...) __THROW
{
    va_list rest;
    va_start(rest, request);
    void* arg = va_arg(rest, void*);
    va_end(rest);
    if (!is_device(fd))
        return static_cast<int>(syscall(SYS_ioctl, fd, request, arg));
    return result(run->ppdev->ioctl(*run->ports, paced_now_ns(), fd, request, arg));
}

extern "C" [[gnu::visibility("default")]] int close(int fd)
{
    if (is_device(fd))
        run->ppdev->closed(fd);
    return static_cast<int>(syscall(SYS_close, fd));
}

// lpt1200: the programmer on this machine's own parallel port. Reads the LPT
// table, refuses a base that is no parallel port it may drive, gets access to
// the registers of the port the run will use, takes the port's lock and
// claims it from the kernel's parport driver, gives up elevated privileges
// and then runs the programmer; or, told to go through that driver
// (--port-device /dev/parportN), opens and claims its device with the
// user's own rights. A run that needs no port acquires nothing.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/batch_ports.hpp"
#include "cli/batch_workers.hpp"
#include "cli/cable_options.hpp"
#include "cli/cable_search.hpp"
#include "cli/diagnose.hpp"
#include "cli/options.hpp"
#include "cli/port_select.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "cli/word_notes.hpp"
#include "link/cables.hpp"
#include "pc/console.hpp"
#include "pc/exit_status.hpp"
#include "pc/interrupt.hpp"
#include "pc/linux/kernel_files.hpp"
#include "pc/linux/linux_pc.hpp"
#include "pc/linux/parport_claim.hpp"
#include "pc/linux/port_access.hpp"
#include "pc/linux/port_trace.hpp"
#include "pc/linux/port_lock.hpp"
#include "pc/linux/port_policy.hpp"
#include "pc/linux/ppdev_io.hpp"
#include "pc/linux/privileges.hpp"
#include "pc/pc_timer.hpp"
#include "start/program_start.hpp"

namespace {

struct launch {
    port_access_config access;
    bool named_device = false;  // opened with the user's own rights
    bool ppdev = false;         // the port goes through the kernel's parport driver
    std::string raw_refusal;    // why raw access was refused, where the driver took over
    std::string trace_path;     // empty: no trace
    std::unique_ptr<port_trace> trace;
    std::vector<char*> words;
    int argc = 0;
    char** argv = nullptr;
    int first_word = 1;  // in argv: the programmer's first word
};

// Lives until the exit handlers have run: they were registered after it.
std::unique_ptr<linux_pc> pc;

// The record the rows fill while the options are parsed.
launch run;

[[noreturn]] void exit_with(const std::string& message, int status)
{
    std::fflush(stdout);
    std::fprintf(stderr, "lpt1200: %s\n", message.c_str());
    // A port refused ends a run whose words were read: its JSON lines say so.
    if (status != 2) {
        report_reason_line(message);
        report_end(status);
    }
    std::exit(status);
}

int set_port_device(shared_options_record&, const std::string& value, std::string& error)
{
    if (option_file("--port-device", value, run.access.port_device, error) != 0)
        return 1;
    run.access.io_instructions = false;
    run.named_device = true;
    run.ppdev = ppdev_named(run.access.port_device);
    return 0;
}

int set_trace(shared_options_record&, const std::string& value, std::string& error)
{
    return option_file("--trace", value, run.trace_path, error);
}

constexpr option_row own_rows[] = {
    {"--port-device", "FILE",
     "drive the port's registers through FILE instead of the processor's\n"
     "port instructions: /dev/parportN through the kernel's parport driver\n"
     "(its group lp needs no root; a cable that reads MISO on a status\n"
     "line), any other file at the ports' own offsets (e.g. /dev/port)",
     set_port_device},
    {"--trace", "FILE",
     "record the port's lines as a VCD file, as lpt1200-sim --trace does\n"
     "(1 ns steps of the monotonic clock, MISO as read)",
     set_trace},
};

void print_help(char** argv)
{
    options_help("Usage: lpt1200 [OPTION...] [--] [PORT] COMMAND [PARAM...]\n"
                 "A programmer for the AVR microcontrollers that program through their serial\n"
                 "interface, on a parallel-port adapter (the AT90S1200 first among them).\n\n",
                 own_rows, argv);
}

// The options, then every other word is the programmer's.
void parse_launch(int argc, char** argv)
{
    int first = 1;
    std::string error;
    if (options_parse(argc, argv, own_rows, shared_options, first, error) != 0)
        exit_with(error, 2);
    if (shared_options.help) {
        print_help(argv);
        std::exit(0);
    }
    if (shared_options.version) {
        options_version(stdout, "lpt1200");
        std::exit(0);
    }
    options_lists(shared_options, first < argc ? argv[first] : nullptr);
    cable_use(*shared_options.cable);
    run.words = program_words(argc, argv, first);
    run.argc = argc;
    run.argv = argv;
    run.first_word = first;
    // Before any port is asked for: such a run would read the option as a
    // file name or a number.
    if (option_among_words(static_cast<int>(run.words.size()) - 1, run.words.data()))
        std::exit(2);
}

// The port at `base` is not the run's; diagnose names that as its first
// check's failure.
[[noreturn]] void refuse_port(uint16_t base, const std::string& message)
{
    if (diagnose_asked(static_cast<int>(run.words.size()) - 1, run.words.data()))
        diagnose_refused(base, message);
    exit_with(message, 1);
}

// Before any port is requested or touched.
void refuse_unsafe_port(uint16_t base)
{
    std::string message;
    if (port_policy_check(run.access.root, base, privileges_from_file(), message) != 0)
        refuse_port(base, message);
}

// Raw access refused (no privilege, or kernel lockdown): a cable that reads
// MISO on a status line goes through the kernel's parport driver, once the
// privileges are given up, where the kernel has the port's device.
bool driver_takes_over(uint16_t base, const std::string& refusal)
{
    const std::string device = parport_device_for(run.access.root, base);
    if (!run.access.io_instructions || device.empty() || cable_in_use().miso.reg == LPT_CONTROL)
        return false;
    run.access.port_device = device;
    run.ppdev = true;
    run.raw_refusal = refusal;
    return true;
}

// An ECP port's mode register is reached only where the kernel lists it as
// the port's own.
void attach_port(uint16_t base)
{
    run.access.extended =
        ioports_list_extended(kernel_text(std::filesystem::path(run.access.root) / "proc/ioports"), base);
    std::unique_ptr<port_io> io;
    std::string message;
    if (port_access_acquire(run.access, base, io, message) != 0) {
        if (driver_takes_over(base, message))
            return;
        refuse_port(base, message);
    }
    pc->attach(base, std::move(io));
    if (run.access.extended)
        pc->list_extended(base);
}

// One run at a time on the port, and no other driver's device on it while
// this one runs; refused before any line is driven.
void take_port(uint16_t base)
{
    std::string message;
    if (port_lock_take(run.access.root, base, message) != 0 ||
        parport_claim(run.access.root, base, message) == PARPORT_BUSY)
        refuse_port(base, "the port " + hex_address(base) + " is in use by another program: " + message);
}

// Through the kernel's parport driver: one run at a time on the port, and
// the driver's claim for the rest of the process.
void attach_ppdev(uint16_t base)
{
    const std::string named = cable_option_text(cable_in_use());
    const std::string why =
        ppdev_refusal(cable_in_use(), named.empty() ? "the default cable" : named.substr(1), run.access.port_device);
    if (!why.empty())
        refuse_port(base, why);
    std::string message;
    if (port_lock_take(run.access.root, base, message) != 0)
        refuse_port(base, "the port " + hex_address(base) + " is in use by another program: " + message);
    std::unique_ptr<port_io> io;
    if (ppdev_open(run.access.port_device, base, io, message) != 0)
        refuse_port(base, run.raw_refusal.empty() ? message
                                                  : run.raw_refusal + "; the kernel's parport driver does not "
                                                                      "serve it either: " + message);
    if (!run.raw_refusal.empty())
        std::fprintf(stderr, "lpt1200: %s; the port goes through the kernel's parport driver, %s\n",
                     run.raw_refusal.c_str(), run.access.port_device.c_str());
    pc->attach(base, std::move(io));
}

// A port device the user named reaches the machine's ports only when it is a
// character device (/dev/port); a regular file standing in for one drives no
// hardware and takes no port.
bool named_device_is_hardware()
{
    struct stat info = {};
    return stat(run.access.port_device.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// Registered before the programmer runs, so it runs after the run's own
// duties: the trace holds the last lines the run drove, a signal's included.
// A trace that failed leaves the rest of the way out to run (the port's
// release), and the run ends with status 2 unless a signal ended it.
void finish_trace()
{
    std::string error;
    if (run.trace->finish(monotonic_ns(), error) == 0)
        return;
    std::fflush(stdout);
    std::fprintf(stderr, "lpt1200: %s\n", error.c_str());
    if (interrupt_signal() == 0)
        exit_status_fail(2);
}

// A user's file, opened with the user's rights.
void open_trace(uint16_t base)
{
    if (run.trace_path.empty())
        return;
    run.trace = std::make_unique<port_trace>();
    std::string error;
    if (run.trace->open(run.trace_path, error) != 0)
        exit_with(error, 2);
    run.trace->record(cable_in_use());
    if (base != 0)
        pc->trace_to(*run.trace);
    exit_register(finish_trace);
}

void drop_privileges()
{
    std::string message;
    if (privileges_drop(message) != 0)
        exit_with(message, 1);
}

// batch --ports: from here on this process is one port's worker, its words
// naming its port; the parent, which drives no port, gives up its
// privileges and waits for the workers.
void split_into_workers()
{
    if (shared_options.ports.empty())
        return;
    if (run.named_device)
        exit_with("--ports: --port-device names the device of one port", 2);
    const std::array<uint16_t, 4> table = {port_table_entry(1), port_table_entry(2), port_table_entry(3),
                                           port_table_entry(4)};
    std::vector<batch_port> ports;
    std::string error;
    if (batch_ports_check(shared_options, table, run.argc, run.argv, run.first_word, ports, error) != 0)
        exit_with(error, 2);
    const int index = batch_workers_start(ports, error);
    if (index == BATCH_PARENT) {
        drop_privileges();
        batch_workers_finish("lpt1200", error);
    }
    const batch_port& port = ports[static_cast<size_t>(index)];
    run.words = batch_port_words(port, run.argc, run.argv, run.first_word);
    if (!run.trace_path.empty())
        run.trace_path = batch_port_file(run.trace_path, port);
}

}  // namespace

// The port and the kernel's device for it are taken while privileges are
// held; a port device the user named is a user's file, opened after the drop.
int main(int argc, char** argv)
{
    exit_status_reserve();
    if (standard_streams_open() != 0)
        return 1;
    // Before anything can refuse the run: diagnose's last line names the program.
    reason_program(argv[0]);
    parse_launch(argc, argv);
    pc = std::make_unique<linux_pc>(lpt_table_read(run.access.root));
    driver_install(pc.get());
    split_into_workers();
    const uint16_t base = port_of_run(static_cast<int>(run.words.size()) - 1, run.words.data());
    if (base != 0)
        refuse_unsafe_port(base);
    if (base != 0 && !run.named_device) {
        attach_port(base);
        if (!run.ppdev)
            take_port(base);
    }
    drop_privileges();
    if (base != 0 && run.ppdev) {
        attach_ppdev(base);
    } else if (base != 0 && run.named_device) {
        attach_port(base);
        if (named_device_is_hardware())
            take_port(base);
    }
    open_trace(base);

    program_start(shared_options, "the kernel lists the ports of its parport_pc driver (sudo modprobe parport_pc); "
                  "give any other port by its address, 0x<hex>, from /proc/ioports",
                  run.words);
}

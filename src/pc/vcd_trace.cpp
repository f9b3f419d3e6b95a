// Writing the VCD: the header naming the lines, their values at time 0, then
// a timestamp and the changed lines for each change. The text is built in a
// buffer of our own: a full write of flash changes the lines some 100,000
// times, and a call into stdio per change would cost more than the run.
#include "pc/vcd_trace.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <ctime>
#include <span>
#include <unistd.h>

#include "pc/files.hpp"
#include "pc/outputs.hpp"

namespace {

// A wire's identifier is '!' + its index in the trace's wires.
char identifier(size_t index) { return static_cast<char>('!' + index); }

// '#', the 20 digits of the largest time, the newline.
constexpr size_t LONGEST_TIME = 22;

// A reader that left or the file-size limit fails a write (EPIPE, EFBIG)
// and sends SIGPIPE or SIGXFSZ, which would end the run part-way through
// the chip's work for the sake of its trace. Both are held back while the
// trace writes, and the one its own failed write raised is taken; one sent
// from outside in the meantime comes through after.
int write_holding_signals(int fd, std::span<const uint8_t> data)
{
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGPIPE);
    sigaddset(&held, SIGXFSZ);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &held, &before);
    const int error = file_write_all(fd, data);
    if (error == EPIPE || error == EFBIG) {
        sigset_t raised;
        sigemptyset(&raised);
        sigaddset(&raised, error == EPIPE ? SIGPIPE : SIGXFSZ);
        const timespec none = {};
        sigtimedwait(&raised, nullptr, &none);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return error;
}

}  // namespace

vcd_trace::~vcd_trace()
{
    if (fd >= 0) {
        output_release(fd);
        close(fd);
    }
}

// Opened before the chip is touched: a trace that cannot be written ends the
// run before it begins.
int vcd_trace::open(const std::string& name, std::string& error)
{
    std::string reason;
    if (output_open_stream(name.c_str(), fd, reason) != 0) {
        error = "cannot create trace file " + name + ": " + reason;
        return 1;
    }
    output_forbid(fd, "this run's trace file");
    path = name;
    return 0;
}

void vcd_trace::start(uint16_t lines)
{
    header();
    for (size_t i = 0; i < wires.size(); ++i)
        put_value((lines & wires[i].bit) != 0 ? '1' : '0', i);
    put("$end\n");
    current = lines;
}

// Without an adapter nothing is on the connector: every line's level is
// unknown for the whole run.
void vcd_trace::start_unknown()
{
    header();
    for (size_t i = 0; i < wires.size(); ++i)
        put_value('x', i);
    put("$end\n");
}

void vcd_trace::header()
{
    put("$version ");
    put(program);
    put(" $end\n$comment ");
    put(comment.c_str());
    put(" $end\n$timescale 1 ns $end\n$scope module adapter $end\n");
    for (size_t i = 0; i < wires.size(); ++i) {
        put("$var wire 1 ");
        put_char(identifier(i));
        put_char(' ');
        put(wires[i].name);
        put(" $end\n");
    }
    put("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n");
    started = true;
    last_time_ns = 0;
}

void vcd_trace::put_value(char value, size_t index)
{
    put_char(value);
    put_char(identifier(index));
    put_char('\n');
}

// A change is written straight into the buffer, its room made once: with a
// flash write's 100,000 changes this is most of what a traced run adds.
void vcd_trace::write_changes(uint64_t time_ns, uint16_t lines)
{
    // At most one wire for each bit of the word of levels.
    constexpr size_t LONGEST_CHANGE = LONGEST_TIME + 3 * 16;
    if (sizeof buffer - used < LONGEST_CHANGE)
        flush();
    if (time_ns != last_time_ns)
        put_time(time_ns);
    const uint16_t changed = static_cast<uint16_t>(lines ^ current);
    for (size_t i = 0; i < wires.size(); ++i) {
        if ((changed & wires[i].bit) == 0)
            continue;
        buffer[used++] = (lines & wires[i].bit) != 0 ? '1' : '0';
        buffer[used++] = identifier(i);
        buffer[used++] = '\n';
    }
    current = lines;
}

int vcd_trace::finish(uint64_t time_ns, std::string& error)
{
    if (!started)
        start_unknown();
    if (sizeof buffer - used < LONGEST_TIME)
        flush();
    if (time_ns != last_time_ns)
        put_time(time_ns);
    flush();
    output_release(fd);
    if (close(fd) != 0 && write_error == 0)
        write_error = errno;
    fd = -1;
    if (write_error != 0) {
        error = "cannot write trace file " + path + ": " + output_error_text(write_error);
        return 1;
    }
    return 0;
}

void vcd_trace::put(const char* text)
{
    for (; *text != '\0'; ++text)
        put_char(*text);
}

// The caller has made room for LONGEST_TIME characters.
void vcd_trace::put_time(uint64_t time_ns)
{
    last_time_ns = time_ns;
    char* at = buffer + used;
    *at++ = '#';
    at = std::to_chars(at, buffer + sizeof buffer, time_ns).ptr;
    *at++ = '\n';
    used = static_cast<size_t>(at - buffer);
}

// After the first failed write the rest is not written: the file is cut
// short there, the run goes on, and finish says why.
void vcd_trace::flush()
{
    if (used != 0 && write_error == 0)
        write_error = write_holding_signals(fd, {reinterpret_cast<const uint8_t*>(buffer), used});
    used = 0;
}

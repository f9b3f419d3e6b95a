// The files a run writes its results to: an image saved whole at the end, a
// trace or a log written as the run goes. Each is checked and opened before
// the chip is touched, so that an output that cannot take the result costs
// nothing: one of the run's own files (its chip file), a file the user may
// not write, a FIFO that no process reads, a folder that takes no new file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pc/files.hpp"

// An output to be written once, whole: a regular file (or none) by a
// complete new version put in its place, anything else directly.
struct output_file {
    int fd = -1;                   // written directly: a FIFO, a device, a standard stream's file
    std::string target;            // the regular file at the end of any links
    bool existed = false;          // the target had a file, which a failure leaves as it was
    file_replacement replacement;  // the target's new version, kept from the start where unnamed
};

// The file open as `fd` is one of the run's own: no output may be it, by
// device and inode, whatever name or link leads there. `what` names it in
// the refusal ("this run's chip file").
void output_forbid(int fd, const char* what);
// The file open as `fd` is about to be closed: once closed, its inode may be
// handed to a new file, which must not be taken for it.
void output_release(int fd);

// 0: `out` is ready for output_write_whole. 1: `reason` says why `name`
// cannot take the output, and nothing was changed.
int output_open_whole(const char* name, output_file& out, std::string& reason);

// Writes `data` as the whole contents and ends `out`. 0, or 1 with `reason`;
// a regular file is then as it was.
int output_write_whole(output_file& out, std::span<const uint8_t> data, std::string& reason);

// Ends `out` without writing; nothing is left behind.
void output_close(output_file& out);

// Opens `name` as the shell's > does (created, or emptied when it is a
// regular file, its mode and owner kept), for a trace or a log written as
// the run goes. 0 with `fd` open for blocking writes; 1 with `reason`.
int output_open_stream(const char* name, int& fd, std::string& reason);

// What errno `err` says of a file, as strerror does; but a call that a
// signal cut short names the signal.
std::string output_error_text(int err);

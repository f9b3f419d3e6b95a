// The lock is flock(2) on the chip file itself, held through a descriptor
// that stays open until the process ends, so the kernel releases it however
// the run ends. A save replaces the file by rename, so a run that waited may
// hold the lock of a file that has since been replaced: it then takes the
// file that now has the name, until the two are the same. Where there is no
// file, a blank chip's complete file takes the name first and is locked as
// any other: runs on other chip files in the same folder never wait for this
// one. A run that does not get as far as its command takes it away again; a
// run killed before then leaves a blank chip's file, which is what a missing
// file means.
#include "pc/sim/chip_session.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/files.hpp"
#include "pc/outputs.hpp"
#include "pc/status.hpp"
#include "pc/sim/chip_file.hpp"

namespace {

struct chip_session {
    std::string path;    // as the user gave it
    const char* program = "";  // whose notices these are
    const sim_part* part = nullptr;  // in the socket: a missing file is a blank chip of it
    std::string target;  // the file at the end of any links
    int fd = -1;         // locked, open until the process ends
    bool existed = false;  // false also for the blank chip's file this run made
    dev_t made_dev = 0;    // the blank chip's file this run made, while it has one
    ino_t made_ino = 0;
    chip_file_bytes loaded = {};
    file_replacement replacement;  // made at the start where it can have no name
};

chip_session session;

// How a step of taking the file went, besides 0 and STATUS_FAILED.
constexpr int NO_FILE = 2;     // nothing has the name
constexpr int LOOK_AGAIN = 3;  // the file changed while it was locked

int read_error(int err, std::string& error)
{
    return chip_file_read_error(session.path, err, error);
}

int write_error(int err, std::string& error)
{
    return chip_file_write_error(session.path, err, error);
}

bool is_open_as(int fd, const std::string& path)
{
    struct stat opened = {};
    struct stat named = {};
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Read and written by this run: a file that may only be read is refused now,
// when no work can be lost yet. 0 with `fd`, NO_FILE, or STATUS_FAILED.
int open_target(int& fd, std::string& error)
{
    struct stat st = {};
    if (stat(session.target.c_str(), &st) != 0)
        return errno == ENOENT ? NO_FILE : read_error(errno, error);
    if (S_ISDIR(st.st_mode))
        return read_error(EISDIR, error);
    if (!S_ISREG(st.st_mode))
        return status_failed(error, "cannot read chip file " + session.path + ": not a regular file");
    fd = open(session.target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0)
        return 0;
    const int err = errno;
    if (err == ENOENT)
        return NO_FILE;
    const int readable = open(session.target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (readable < 0)
        return read_error(err, error);
    close(readable);
    return status_failed(error, "chip file " + session.path +
                           " is read-only: the run could not save the chip (" +
                           std::strerror(err) + ")");
}

// 0, or the errno value of a lock that failed.
int lock(int fd, std::FILE* notices, bool& told)
{
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return 0;
    if (errno != EWOULDBLOCK)
        return errno;
    if (!told && notices != nullptr)
        std::fprintf(notices, "%s: waiting for chip file %s: another run is using it\n",
                     session.program, session.path.c_str());
    told = true;
    while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

bool still_named(int fd) { return is_open_as(fd, session.target); }

bool is_made(int fd)
{
    struct stat st = {};
    return session.made_ino != 0 && fstat(fd, &st) == 0 && st.st_dev == session.made_dev &&
           st.st_ino == session.made_ino;
}

// A blank chip's complete file takes the name, unless another run's file
// took it first. LOOK_AGAIN, or STATUS_FAILED.
int make_blank(std::string& error)
{
    file_replacement blank;
    int err = file_replacement_begin(session.target, CHIP_FILE_MODE, blank);
    struct stat st = {};
    if (err == 0 && fstat(blank.fd, &st) != 0)
        err = errno;
    if (err == 0)
        err = file_replacement_commit_new(blank, chip_file_encode(blank_chip_state(*session.part)));
    else
        file_replacement_abandon(blank);
    if (err != 0 && err != EEXIST)
        return write_error(err, error);
    if (err == 0) {
        session.made_dev = st.st_dev;
        session.made_ino = st.st_ino;
    }
    return LOOK_AGAIN;
}

// Locks `fd` and keeps it as the session's when `still` holds once the
// lock is had; else closes it. 0, LOOK_AGAIN, or STATUS_FAILED.
int hold(int fd, std::FILE* notices, bool& told, bool (*still)(int), std::string& error)
{
    const int err = lock(fd, notices, told);
    if (err != 0) {
        close(fd);
        return read_error(err, error);
    }
    if (!still(fd)) {
        close(fd);
        return LOOK_AGAIN;
    }
    session.fd = fd;
    return 0;
}

// 0 with session.fd locked on the file that has the name.
int take(std::FILE* notices, std::string& error)
{
    bool told = false;
    for (;;) {
        int fd = -1;
        int status = open_target(fd, error);
        if (status == NO_FILE)
            status = make_blank(error);
        else if (status == 0)
            status = hold(fd, notices, told, still_named, error);
        if (status != LOOK_AGAIN)
            return status;
    }
}

// An unnamed new version is kept for the end; a named one would outlive a
// killed run, so it only shows that the folder takes one, and is made again.
int prepare_save(std::string& error)
{
    const int err = file_replacement_begin(session.target, CHIP_FILE_MODE, session.replacement);
    if (err != 0)
        return write_error(err, error);
    if (!session.replacement.temp_name.empty())
        file_replacement_abandon(session.replacement);
    return 0;
}

}  // namespace

int chip_session_open(const std::string& path, chip_state& state, std::FILE* notices,
                      const char* program, std::string& error)
{
    if (path.empty())
        return status_failed(error, "no chip file given");
    session.path = path;
    session.program = program;
    session.part = state.part;
    const int err = file_final_target(path, session.target);
    if (err != 0)
        return read_error(err, error);
    if (take(notices, error) != 0)
        return 1;
    output_forbid(session.fd, "this run's chip file");
    session.existed = !is_made(session.fd);
    chip_state loaded = blank_chip_state(*state.part);
    if (chip_file_read(session.fd, path, loaded, error) != 0)
        return 1;
    if (loaded.part != state.part)
        return status_failed(error, "chip file " + path + " holds an " + loaded.part->name +
                                        ", not the " + state.part->name +
                                        " in the socket (--chip-part " + loaded.part->name +
                                        " takes it)");
    if (prepare_save(error) != 0)
        return 1;
    state = loaded;
    session.loaded = chip_file_encode(loaded);
    return 0;
}

int chip_session_save(const chip_state& state, std::string& error)
{
    const chip_file_bytes bytes = chip_file_encode(state);
    if (session.existed && bytes == session.loaded) {
        file_replacement_abandon(session.replacement);
        return 0;
    }
    if (session.replacement.fd < 0) {
        const int err =
            file_replacement_begin(session.target, CHIP_FILE_MODE, session.replacement);
        if (err != 0)
            return write_error(err, error);
    }
    const int err = file_replacement_commit(session.replacement, bytes);
    if (err != 0)
        return write_error(err, error);
    session.loaded = bytes;
    session.existed = true;
    return 0;
}

void chip_session_abandon()
{
    if (session.fd >= 0 && is_made(session.fd) && still_named(session.fd))
        unlink(session.target.c_str());
}

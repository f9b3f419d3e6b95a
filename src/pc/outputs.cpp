// Every open of an output is one that never waits (O_NONBLOCK: a FIFO with
// no reader answers ENXIO at once) and never changes a file before it is
// known to be an output the run may write. A regular file is replaced only
// by a complete new version beside it; where none can be made beside it, the
// output is refused rather than written in place, which a failure part-way
// would leave cut short.
#include "pc/outputs.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pc/interrupt.hpp"

namespace {

struct own_file {
    dev_t dev;
    ino_t ino;
    std::string what;
};

std::vector<own_file> own_files;

const own_file* own(const struct stat& st)
{
    for (const own_file& file : own_files)
        if (file.dev == st.st_dev && file.ino == st.st_ino)
            return &file;
    return nullptr;
}

int refuse(std::string& reason, const std::string& text)
{
    reason = text;
    return 1;
}

int refuse_open(int err, std::string& reason)
{
    if (err == ENXIO)
        return refuse(reason, "no process reads it (a FIFO is written only while one does)");
    return refuse(reason, output_error_text(err));
}

// Open for writing, the open itself not waiting, the writes then blocking.
// 0 or an errno value.
int open_for_writing(const char* name, int flags, int& fd)
{
    fd = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
    if (fd < 0)
        return errno;
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        return 0;
    const int err = errno;
    close(fd);
    fd = -1;
    return err;
}

bool is_standard_stream(const struct stat& st)
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        struct stat stream = {};
        if (fstat(fd, &stream) == 0 && stream.st_dev == st.st_dev && stream.st_ino == st.st_ino)
            return true;
    }
    return false;
}

mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// What the shell's > would find: 0, or the errno value of its refusal.
int may_write(const std::string& target)
{
    int fd = -1;
    const int err = open_for_writing(target.c_str(), 0, fd);
    if (fd >= 0)
        close(fd);
    return err;
}

// A sticky folder (/tmp) lets no one but the file's owner, its own owner and
// root put another file in the file's place.
bool sticky_refuses(const std::string& target, const struct stat& file)
{
    struct stat folder = {};
    const uid_t me = geteuid();
    return stat(file_folder(target).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
           me != 0 && file.st_uid != me && folder.st_uid != me;
}

int refuse_beside(std::string& reason, const std::string& why)
{
    return refuse(reason, "no complete new file can be made beside it (" + why +
                              "), and it is not rewritten in place");
}

// Anything but a regular file, and a regular one a standard stream writes
// to (/dev/stdout to a file), which a new version would leave behind.
int open_direct(const char* name, output_file& out, std::string& reason)
{
    const int err = open_for_writing(name, 0, out.fd);
    return err == 0 ? 0 : refuse_open(err, reason);
}

// A named new version would outlive a killed run: it only shows here that
// the folder takes one, and is made again at the write.
int open_replacement(const struct stat* existing, output_file& out, std::string& reason)
{
    out.existed = existing != nullptr;
    if (out.existed) {
        if (const int err = may_write(out.target))
            return refuse_open(err, reason);
        if (sticky_refuses(out.target, *existing))
            return refuse_beside(reason, "the folder is sticky and the file is another user's");
    }
    const int err = file_replacement_begin(out.target, new_file_mode(), out.replacement);
    if (err != 0)
        return out.existed ? refuse_beside(reason, output_error_text(err))
                           : refuse(reason, output_error_text(err));
    if (!out.replacement.temp_name.empty())
        file_replacement_abandon(out.replacement);
    return 0;
}

int write_direct(int fd, std::span<const uint8_t> data)
{
    struct stat st = {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)
        return errno;
    return file_write_all(fd, data);
}

int write_replacement(output_file& out, std::span<const uint8_t> data)
{
    if (out.replacement.fd < 0) {
        const int err = file_replacement_begin(out.target, new_file_mode(), out.replacement);
        if (err != 0)
            return err;
    }
    return file_replacement_commit(out.replacement, data);
}

}  // namespace

void output_forbid(int fd, const char* what)
{
    struct stat st = {};
    if (fstat(fd, &st) == 0 && own(st) == nullptr)
        own_files.push_back({st.st_dev, st.st_ino, what});
}

void output_release(int fd)
{
    struct stat st = {};
    if (fstat(fd, &st) != 0)
        return;
    std::erase_if(own_files, [&](const own_file& file) { return file.dev == st.st_dev && file.ino == st.st_ino; });
}

int output_open_whole(const char* name, output_file& out, std::string& reason)
{
    output_close(out);
    struct stat st = {};
    const bool exists = stat(name, &st) == 0;
    if (!exists && errno != ENOENT)
        return refuse(reason, output_error_text(errno));
    if (exists && S_ISDIR(st.st_mode))
        return refuse(reason, output_error_text(EISDIR));
    if (const own_file* file = exists ? own(st) : nullptr)
        return refuse(reason, "it is " + file->what);
    if (exists && (!S_ISREG(st.st_mode) || is_standard_stream(st)))
        return open_direct(name, out, reason);
    const int err = file_final_target(name, out.target);
    if (err != 0)
        return refuse(reason, output_error_text(err));
    return open_replacement(exists ? &st : nullptr, out, reason);
}

int output_write_whole(output_file& out, std::span<const uint8_t> data, std::string& reason)
{
    const bool direct = out.fd >= 0;
    const int err = direct ? write_direct(out.fd, data) : write_replacement(out, data);
    const bool kept = !direct && out.existed;
    output_close(out);
    if (err == 0)
        return 0;
    return refuse(reason, output_error_text(err) + (kept ? ", the old file is as it was" : ""));
}

void output_close(output_file& out)
{
    if (out.fd >= 0)
        close(out.fd);
    file_replacement_abandon(out.replacement);
    out = output_file{};
}

int output_open_stream(const char* name, int& fd, std::string& reason)
{
    int err = open_for_writing(name, O_CREAT, fd);
    if (err != 0)
        return refuse_open(err, reason);
    struct stat st = {};
    const own_file* file = nullptr;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if ((file = own(st)) == nullptr && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)
        err = errno;
    if (err == 0 && file == nullptr)
        return 0;
    close(fd);
    fd = -1;
    return file != nullptr ? refuse(reason, "it is " + file->what)
                           : refuse(reason, output_error_text(err));
}

std::string output_error_text(int err)
{
    const int signal = interrupt_signal();
    if (err != EINTR || signal == 0)
        return std::strerror(err);
    return "cut short by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

// The lock is flock on a file anyone may read: it is taken on a read-only
// descriptor, so a file created by one user serves every other, and the
// kernel drops it when the process ends, however it ends. The folder is
// writable by all, so a symbolic link or anything but a regular file found
// there is not used (O_NOFOLLOW, and O_NONBLOCK so a FIFO cannot hold us).
#include "pc/linux/port_lock.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/text.hpp"

namespace {

constexpr mode_t LOCK_FILE_MODE = 0644;
constexpr int OPEN_FLAGS = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// The existing file, or a new one readable by all; -1 when neither can be had.
int open_lock_file(const std::string& path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = open(path.c_str(), OPEN_FLAGS);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        const int created = open(path.c_str(), OPEN_FLAGS | O_CREAT | O_EXCL, LOCK_FILE_MODE);
        if (created >= 0) {
            fchmod(created, LOCK_FILE_MODE);
            return created;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool is_regular(int fd)
{
    struct stat info = {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string port_lock_path(const std::string& root, uint16_t base)
{
    const std::string name = "lpt1200-" + hex_text(base, 4) + ".lock";
    return (std::filesystem::path(root) / "run/lock" / name).string();
}

int port_lock_take(const std::string& root, uint16_t base, std::string& message)
{
    const std::string path = port_lock_path(root, base);
    const int fd = open_lock_file(path);
    if (fd < 0)
        return 0;
    if (!is_regular(fd)) {
        close(fd);
        return 0;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return 0;
    const bool held_elsewhere = errno == EWOULDBLOCK;
    close(fd);
    if (!held_elsewhere)
        return 0;
    message = "another lpt1200 run holds " + path;
    return 1;
}

// Unnamed temporary files (O_TMPFILE) get their name through /proc/self/fd,
// as linkat(2) describes, only once they are complete; the rename that
// follows replaces the target in one step. Where the file system has no
// unnamed files, a short named one stands in: its name never depends on the
// target's, so a target with a name of any length can be replaced.
#include "pc/files.hpp"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int MAX_LINKS = 40;  // as the kernel follows in a path
constexpr unsigned NAME_ATTEMPTS = 100;
const char* const TEMP_PREFIX = "/.lpt1200-";

// Six letters and digits, different for every call of every process.
std::string temp_suffix()
{
    static unsigned calls = 0;
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) ^
                             (static_cast<unsigned long long>(getpid()) << 20) ^ (++calls * 7919u);
    const char* const symbols = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        suffix += symbols[(mix >> 33) % 36];
    }
    return suffix;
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

// A missing file or a regular one that is not where a standard stream goes
// (/dev/stdout to a file): renaming over that would leave the stream behind.
bool replaceable(const std::string& target)
{
    struct stat st = {};
    if (stat(target.c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && !is_standard_stream(st);
}

mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int write_directly(const char* name, std::span<const uint8_t> data)
{
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return errno;
    int err = file_write_all(fd, data);
    if (close(fd) != 0 && err == 0)
        err = errno;
    return err;
}

// The owner first: a change of owner clears the set-user-ID and set-group-ID
// bits that the mode then sets again. Only root may give a file away, and a
// file system without modes (FAT) refuses some, so neither failure is one of
// the save: the new file then keeps the owner-only mode it was made with.
void set_mode(const file_replacement& r)
{
    if (r.owned) {
        [[maybe_unused]] const int ignored = fchown(r.fd, r.uid, r.gid);
    }
    [[maybe_unused]] const int ignored = fchmod(r.fd, r.mode);
}

int link_unnamed(int fd, const std::string& proc_path, const std::string& name)
{
    if (linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    // No /proc: the direct form, which needs CAP_DAC_READ_SEARCH.
    return linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int give_name(file_replacement& r)
{
    const std::string proc_path = "/proc/self/fd/" + std::to_string(r.fd);
    for (unsigned attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const std::string name = file_folder(r.target) + TEMP_PREFIX + temp_suffix();
        const int err = link_unnamed(r.fd, proc_path, name);
        if (err == 0) {
            r.temp_name = name;
            return 0;
        }
        if (err != EEXIST)
            return err;
    }
    return EEXIST;
}

// The contents, the mode, and both on the disk.
int complete(const file_replacement& r, std::span<const uint8_t> data)
{
    int err = file_write_all(r.fd, data);
    set_mode(r);
    if (err == 0 && fsync(r.fd) != 0)
        err = errno;
    return err;
}

bool tmpfile_unsupported(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

}  // namespace

int file_read_all(int fd, std::span<uint8_t> buf, size_t& size)
{
    struct stat st = {};
    if (fstat(fd, &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return FILE_NOT_REGULAR;
    size = 0;
    while (size < buf.size()) {
        const ssize_t n = read(fd, buf.data() + size, buf.size() - size);
        if (n == 0)
            return 0;
        if (n < 0 && errno != EINTR)
            return errno;
        if (n > 0)
            size += static_cast<size_t>(n);
    }
    return 0;
}

std::string file_folder(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

int file_open_regular(const char* name, std::FILE*& file)
{
    struct stat st = {};
    if (stat(name, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return FILE_NOT_REGULAR;
    // The name may have been given to another file since.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = fstat(fd, &st) != 0 ? errno : 0;
    if (err == 0 && !S_ISREG(st.st_mode))
        err = FILE_NOT_REGULAR;
    if (err == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        err = errno;
    std::FILE* opened = err == 0 ? fdopen(fd, "rb") : nullptr;
    if (err == 0 && opened == nullptr)
        err = errno;
    if (err != 0) {
        close(fd);
        return err;
    }
    file = opened;
    return 0;
}

int file_final_target(const std::string& path, std::string& target)
{
    std::filesystem::path current = path;
    for (int links = 0; links <= MAX_LINKS; ++links) {
        struct stat st = {};
        const bool found = lstat(current.c_str(), &st) == 0;
        if (!found && errno != ENOENT)
            return errno;
        if (!found || !S_ISLNK(st.st_mode)) {
            target = current.string();
            return 0;
        }
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(current, error);
        if (error)
            return error.value();
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    return ELOOP;
}

int file_write_all(int fd, std::span<const uint8_t> data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

int file_replacement_begin(const std::string& target, mode_t new_mode, file_replacement& r)
{
    r = file_replacement{};
    r.target = target;
    struct stat st = {};
    if (stat(target.c_str(), &st) == 0) {
        r.mode = st.st_mode & 07777;
        r.owned = true;
        r.uid = st.st_uid;
        r.gid = st.st_gid;
    } else if (errno != ENOENT) {
        return errno;
    } else {
        r.mode = new_mode;
    }
    const std::string folder = file_folder(target);
    r.fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (r.fd >= 0)
        return 0;
    if (!tmpfile_unsupported(errno))
        return errno;
    std::string name = folder + TEMP_PREFIX + "XXXXXX";
    r.fd = mkostemp(name.data(), O_CLOEXEC);
    if (r.fd < 0)
        return errno;
    r.temp_name = name;
    return 0;
}

int file_replacement_commit(file_replacement& r, std::span<const uint8_t> data)
{
    int err = complete(r, data);
    if (err == 0 && r.temp_name.empty())
        err = give_name(r);
    if (close(r.fd) != 0 && err == 0)
        err = errno;
    r.fd = -1;
    if (err == 0 && rename(r.temp_name.c_str(), r.target.c_str()) != 0)
        err = errno;
    if (err == 0)
        r.temp_name.clear();
    file_replacement_abandon(r);
    return err;
}

void file_replacement_abandon(file_replacement& r)
{
    if (r.fd >= 0)
        close(r.fd);
    if (!r.temp_name.empty())
        unlink(r.temp_name.c_str());
    r.fd = -1;
    r.temp_name.clear();
}

// A folder that takes no new file, or a sticky one that keeps another user's
// file from being renamed over, leaves the direct write: the old file is then
// not protected, as when nothing else is possible.
int file_write_whole(const char* name, std::span<const uint8_t> data)
{
    // The kernel's own look at the name first: /dev/stdout and the like are
    // links whose text names no file (pipe:[...]).
    if (!replaceable(name))
        return write_directly(name, data);
    std::string target;
    int err = file_final_target(name, target);
    if (err != 0)
        return err;
    if (!replaceable(target))
        return write_directly(name, data);
    file_replacement r;
    err = file_replacement_begin(target, new_file_mode(), r);
    if (err == 0)
        err = file_replacement_commit(r, data);
    if ((err == EACCES || err == EPERM) && file_exists(target))
        return write_directly(target.c_str(), data);
    return err;
}

bool file_exists(const std::string& path)
{
    struct stat st = {};
    return stat(path.c_str(), &st) == 0;
}

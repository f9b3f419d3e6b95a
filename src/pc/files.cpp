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

#include "pc/interrupt.hpp"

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

// The owner first: a change of owner clears the set-user-ID and set-group-ID
// bits that the mode then sets again. Only root may give a file away, but a
// user may give it any group of theirs, and a file system without modes
// (FAT) refuses some, so no failure is one of the save: the new file then
// keeps what it was made with.
void set_mode(const file_replacement& r)
{
    if (r.owned && fchown(r.fd, r.uid, r.gid) != 0) {
        [[maybe_unused]] const int ignored = fchown(r.fd, static_cast<uid_t>(-1), r.gid);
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

std::string proc_fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int give_name(file_replacement& r)
{
    const std::string proc_path = proc_fd_path(r.fd);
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

// The complete new version takes the target's name: by rename, in one step,
// over a file that has it; else by a link, which fails (EEXIST) where a file
// has taken the name since.
int put_in_place(file_replacement& r, std::span<const uint8_t> data, bool replace)
{
    int err = complete(r, data);
    if (err == 0 && r.temp_name.empty())
        err = replace ? give_name(r) : link_unnamed(r.fd, proc_fd_path(r.fd), r.target);
    if (close(r.fd) != 0 && err == 0)
        err = errno;
    r.fd = -1;
    if (err == 0 && !r.temp_name.empty()) {
        const char* from = r.temp_name.c_str();
        if ((replace ? rename(from, r.target.c_str()) : link(from, r.target.c_str())) != 0)
            err = errno;
        else if (replace)
            r.temp_name.clear();
    }
    file_replacement_abandon(r);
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
            if (errno == EINTR && interrupt_signal() == 0)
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
    return put_in_place(r, data, true);
}

int file_replacement_commit_new(file_replacement& r, std::span<const uint8_t> data)
{
    return put_in_place(r, data, false);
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

bool file_exists(const std::string& path)
{
    struct stat st = {};
    return stat(path.c_str(), &st) == 0;
}

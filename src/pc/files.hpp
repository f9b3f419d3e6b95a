// The host's files as both programs use them: a file is read only when it is
// a regular one, without ever waiting for a writer or a device; a regular
// file is replaced only by complete contents, in one step, so that a failure
// part-way leaves the old one whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <sys/types.h>

// What file_open_regular answers for a FIFO, a socket, a device or a folder.
constexpr int FILE_NOT_REGULAR = -1;

// Opens `name` for reading in binary mode. 0 with `file` set; FILE_NOT_REGULAR
// or an errno value, `file` untouched. Anything but a regular file is refused
// before it is opened, and the open itself never waits.
int file_open_regular(const char* name, std::FILE*& file);

// Reads the regular file open on `fd` from its position on into `buf`, as
// far as it goes or `buf` holds: a buffer a byte longer than any file a
// caller takes tells a file too long. 0 with `size` the bytes read;
// FILE_NOT_REGULAR for a FIFO or a device (it could block or never end), or
// an errno value (EISDIR for a folder). EINTR is taken care of.
int file_read_all(int fd, std::span<uint8_t> buf, size_t& size);

// The file `path` names once every symbolic link of its last component is
// followed (a relative link from the link's own folder). 0 or an errno value.
int file_final_target(const std::string& path, std::string& target);

// True when `path` names anything, at the end of any symbolic links.
bool file_exists(const std::string& path);

// The folder that holds `path`: "." for a bare name.
std::string file_folder(const std::string& path);

// 0 or an errno value; short writes are taken care of, and so is EINTR,
// unless a signal that ends the run has come (interrupt.hpp): EINTR then.
int file_write_all(int fd, std::span<const uint8_t> data);

// A new version of a file, made beside it and put in its place when complete.
struct file_replacement {
    int fd = -1;
    std::string target;     // the path the new version takes: no link
    std::string temp_name;  // the new version's name until then; empty while it has none
    mode_t mode = 0;        // the target's mode, or the new file's
    bool owned = false;     // the target's owner is kept
    uid_t uid = 0;
    gid_t gid = 0;
};

// Starts a new version of `target`, a regular file or none: an unnamed file
// in the same folder where the file system has them (a killed run leaves
// nothing), else one with a short name. An existing target's mode and owner
// are kept; a new file gets `new_mode`. 0, or an errno value (no folder, a
// folder that cannot be written).
int file_replacement_begin(const std::string& target, mode_t new_mode, file_replacement& r);

// Writes `data` as the whole contents, flushes them to the disk and puts the
// new version in place of the target in one step. 0, or an errno value with
// the target as it was; either way the replacement is over.
int file_replacement_commit(file_replacement& r, std::span<const uint8_t> data);

// As file_replacement_commit, for a target that has no file: EEXIST, and
// nothing changed, when a file has taken its name since.
int file_replacement_commit_new(file_replacement& r, std::span<const uint8_t> data);

// Ends a replacement that is not to be committed; nothing is left behind.
void file_replacement_abandon(file_replacement& r);

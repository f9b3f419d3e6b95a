// The batch command's records: the log, one JSON object a line per chip,
// appended and flushed as each chip ends, and the counter file beside it
// that holds the next serial number, replaced whole after each good chip,
// both under a lock on the log while a chip holds its number, so that
// several runs (the ports of one batch) may share them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/fuse_plan.hpp"

struct batch_record {
    unsigned chip;  // from 1 in this run
    uint16_t port;
    const char* part;
    std::string signature;      // "1E 90 01"
    std::string flash_sha256;
    std::string eeprom_sha256;  // empty: no EEPROM image
    std::optional<uint64_t> serial;  // the number the chip used up
    fuse_plan written;               // the fuse bytes and lock byte given and written
    bool passed;
    std::string failed_step;  // empty when it passed
    std::string reason;
    double seconds;
};

// The log's line for `record`, appended to `path` and flushed; false with
// `error` when it cannot be.
bool batch_log_append(const std::string& path, const batch_record& record, std::string& error);

// The log at `path` locked (flock) for this process, from the moment a chip's
// serial number is read from the counter until its line and the counter are
// written: runs that share the log hand out the numbers in the order their
// chips reach them. False with `error` when it cannot be.
bool batch_log_lock(const std::string& path, int& fd, std::string& error);
// The lock let go; `fd` -1 after, as it may be before.
void batch_log_unlock(int& fd);

// FILE.serial for the log FILE.
std::string batch_counter_path(const std::string& log);
// The number the counter file holds; `start` when there is none. False with
// `error` when it holds anything but one number.
bool batch_counter_read(const std::string& path, uint64_t start, uint64_t& next, std::string& error);
// The file replaced by one that holds `next`: a temporary file beside it
// renamed over it, so that it is always the old number or the new.
bool batch_counter_write(const std::string& path, uint64_t next, std::string& error);

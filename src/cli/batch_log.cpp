// A power cut loses at most the chip in work: each line is flushed to the
// file system before the next chip, and the counter is never half written.
#include "cli/batch_log.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <unistd.h>

#include "pc/text.hpp"

namespace {

using json = nlohmann::ordered_json;

std::string utc_now()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string byte_text(uint8_t value) { return "0x" + hex_text(value, 2); }

// {"low": "0xE2", "high": "0xDF"}, the bytes written alone; null for none.
json fuses_of(const fuse_plan& written)
{
    const char* const names[PART_MAX_FUSE_BYTES] = {"low", "high", "extended"};
    json fuses = json::object();
    for (unsigned i = 0; i < PART_MAX_FUSE_BYTES; ++i)
        if (written.given[i])
            fuses[names[i]] = byte_text(written.fuses[i]);
    return fuses.empty() ? json(nullptr) : fuses;
}

json line_of(const batch_record& r)
{
    json line;
    line["time"] = utc_now();
    line["chip"] = r.chip;
    line["port"] = "0x" + hex_text(r.port, 3);
    line["part"] = r.part;
    line["signature"] = r.signature;
    line["flash_sha256"] = r.flash_sha256;
    line["eeprom_sha256"] = r.eeprom_sha256.empty() ? json(nullptr) : json(r.eeprom_sha256);
    line["serial"] = r.serial ? json(*r.serial) : json(nullptr);
    line["fuses"] = fuses_of(r.written);
    line["lock"] = r.written.lock_given ? json(byte_text(r.written.lock)) : json(nullptr);
    line["result"] = r.passed ? "pass" : "fail";
    line["failed_step"] = r.failed_step.empty() ? json(nullptr) : json(r.failed_step);
    line["reason"] = r.reason.empty() ? json(nullptr) : json(r.reason);
    line["seconds"] = r.seconds;
    return line;
}

bool write_all(std::FILE* file, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

// One write for the whole line, so that the lines of runs that share the
// log never interleave; a short write is a failed one.
bool write_line(int fd, const std::string& text)
{
    ssize_t n = 0;
    do
        n = write(fd, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(text.size());
}

int open_log(const std::string& path)
{
    return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

}  // namespace

bool batch_log_append(const std::string& path, const batch_record& record, std::string& error)
{
    const int fd = open_log(path);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = line_of(record).dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    const bool written = write_line(fd, text);
    const bool closed = close(fd) == 0;
    if (written && closed)
        return true;
    error = path + ": the chip's line could not be written";
    return false;
}

std::string batch_counter_path(const std::string& log) { return log + ".serial"; }

bool batch_counter_read(const std::string& path, uint64_t start, uint64_t& next, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        next = start;
        return true;
    }
    unsigned long long value = 0;
    char rest = 0;
    const int taken = std::fscanf(file, "%llu %c", &value, &rest);
    std::fclose(file);
    if (taken != 1) {
        error = path + ": it holds no serial number alone; nothing was touched";
        return false;
    }
    next = value;
    return true;
}

bool batch_counter_write(const std::string& path, uint64_t next, std::string& error)
{
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    const bool written = file != nullptr && write_all(file, std::to_string(next) + "\n");
    const bool closed = file != nullptr && std::fclose(file) == 0;
    if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    error = path + ": the next serial number " + std::to_string(next) + " could not be kept: " +
            std::strerror(errno);
    return false;
}

bool batch_log_lock(const std::string& path, int& fd, std::string& error)
{
    fd = open_log(path);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    while (flock(fd, LOCK_EX) != 0) {
        // A Ctrl-C while another run holds it (for a chip's last steps
        // alone) ends this run at its next port access.
        if (errno == EINTR)
            continue;
        error = path + ": it cannot be locked for the serial number: " + std::strerror(errno);
        batch_log_unlock(fd);
        return false;
    }
    return true;
}

void batch_log_unlock(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// An exclusive claim fails while another driver (lp) is attached to the port;
// ppdev keeps the exclusive wish once asked, so the shared claim starts over
// on a freshly opened device. The kernel refuses to register a device on a
// port that someone holds exclusively ("no more devices allowed"), which
// ppdev's claim reports as ENXIO. Signals end the process through exit, so
// the release runs on them too.
#include "pc/linux/parport_claim.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

#include "pc/linux/lpt_table.hpp"
#include "pc/pc.hpp"

namespace {

int claimed_fd = -1;

void release_at_exit()
{
    if (claimed_fd < 0)
        return;
    ioctl(claimed_fd, PPRELEASE);
    close(claimed_fd);
    claimed_fd = -1;
}

// The n of a directory entry "parport<n>"; false for anything else ("default").
bool parport_number(const std::string& name, unsigned& n)
{
    const std::string prefix = "parport";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > 9999)
            return false;
        n = n * 10 + static_cast<unsigned>(name[i] - '0');
    }
    return true;
}

// The claimed descriptor, or -1 with `error` set to the errno of the failure
// and `opened` telling whether the device itself could be opened.
int open_and_claim(const std::string& device, bool exclusive, bool& opened, int& error)
{
    const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
    opened = fd >= 0;
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if ((exclusive && ioctl(fd, PPEXCL) != 0) || ioctl(fd, PPCLAIM) != 0) {
        error = errno;
        close(fd);
        return -1;
    }
    return fd;
}

bool refused_as_busy(int error) { return error == ENXIO || error == EBUSY; }

}  // namespace

std::string parport_device_for(const std::string& root, uint16_t base)
{
    const std::filesystem::path ports = std::filesystem::path(root) / "proc/sys/dev/parport";
    std::error_code error;
    bool found = false;
    unsigned lowest = 0;
    for (std::filesystem::directory_iterator entry(ports, error), end; !error && entry != end;
         entry.increment(error)) {
        unsigned n = 0;
        uint16_t port_base = 0;
        if (parport_number(entry->path().filename().string(), n) &&
            parport_base(root, n, port_base) && port_base == base && (!found || n < lowest)) {
            found = true;
            lowest = n;
        }
    }
    if (!found)
        return "";
    return (std::filesystem::path(root) / "dev" / ("parport" + std::to_string(lowest))).string();
}

parport_claim_status parport_claim(const std::string& root, uint16_t base, std::string& message)
{
    const std::string device = parport_device_for(root, base);
    if (device.empty())
        return PARPORT_UNCLAIMED;
    bool opened = false;
    int error = 0;
    claimed_fd = open_and_claim(device, true, opened, error);
    if (claimed_fd < 0 && opened)
        claimed_fd = open_and_claim(device, false, opened, error);
    if (claimed_fd < 0) {
        if (!opened || !refused_as_busy(error))
            return PARPORT_UNCLAIMED;
        message = "the kernel refused the claim of " + device + ": " + std::strerror(error);
        return PARPORT_BUSY;
    }
    exit_register(release_at_exit);
    return PARPORT_CLAIMED;
}

// ioperm is asked per register, so a base near 0xFFFF wraps as the core's
// 16-bit register addresses do. Only ENOSYS sends us on to /dev/port: a
// refusal of ioperm would be a refusal of /dev/port as well.
#include "pc/linux/port_access.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "pc/linux/kernel_files.hpp"
#include "pc/pc.hpp"
#include "pc/pit8254.hpp"
#include "pc/text.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace {

// The mode the lockdown file marks as in force: "none [integrity] confidentiality".
std::string lockdown_mode(const std::string& text)
{
    const size_t open = text.find('[');
    const size_t close = text.find(']', open);
    if (open == std::string::npos || close == std::string::npos)
        return "";
    return text.substr(open + 1, close - open - 1);
}

bool lockdown_active(const std::string& text)
{
    const std::string mode = lockdown_mode(text);
    return mode == "integrity" || mode == "confidentiality";
}

std::string read_lockdown(const std::string& root)
{
    return kernel_text(std::filesystem::path(root) / "sys/kernel/security/lockdown");
}

// 0, or the errno of the first ioperm refused.
int request_ports(uint16_t base, bool extended)
{
#if defined(__x86_64__) || defined(__i386__)
    for (unsigned i = 0; i < PORT_REGISTERS; ++i) {
        const auto address = static_cast<uint16_t>(base + i);
        if (!pit_decodes(address) && ioperm(address, 1, 1) != 0)
            return errno;
    }
    if (extended && ioperm(static_cast<uint16_t>(base + LPT_ECR_OFFSET), 1, 1) != 0)
        return errno;
    return 0;
#else
    (void)base;
    (void)extended;
    return ENOSYS;
#endif
}

std::string failure_reason(access_cause cause, const port_access_config& config,
                           int instruction_error, int device_error, const std::string& lockdown)
{
    switch (cause) {
    case ACCESS_PERMISSION:
        return "permission denied";
    case ACCESS_LOCKDOWN:
        return "the kernel is locked down (lockdown mode: " + lockdown_mode(lockdown) +
               "), and no program, not even root, may reach I/O ports on this boot";
    case ACCESS_UNAVAILABLE:
        if (config.io_instructions)
            return "this kernel offers neither ioperm nor " + config.port_device;
        break;
    case ACCESS_OTHER:
        break;
    }
    if (device_error != 0)
        return config.port_device + ": " + std::strerror(device_error);
    return std::string("ioperm: ") + std::strerror(instruction_error);
}

// What is needed follows the reason, except for a port device the user named
// that is not there: no privilege would help then.
std::string failure_message(const port_access_config& config, uint16_t base,
                            int instruction_error, int device_error)
{
    const std::string lockdown = read_lockdown(config.root);
    const access_cause cause = access_failure_cause(instruction_error, device_error, lockdown);
    const auto last = static_cast<uint16_t>(base + PORT_REGISTERS - 1);
    std::string message = "no access to the I/O ports " + hex_address(base) + " to " + hex_address(last) + ": " +
                          failure_reason(cause, config, instruction_error, device_error, lockdown);
    if (cause == ACCESS_LOCKDOWN)
        message += "; start the machine without lockdown (Secure Boot off, no lockdown= on the"
                   " kernel command line)";
    else if (cause != ACCESS_UNAVAILABLE || config.io_instructions)
        message += "; lpt1200 needs root or the CAP_SYS_RAWIO capability"
                   " (sudo setcap cap_sys_rawio+ep lpt1200) and kernel lockdown off";
    return message;
}

}  // namespace

std::string hex_address(unsigned value) { return "0x" + hex_text(value, 1); }

access_cause access_failure_cause(int instruction_error, int device_error,
                                  const std::string& lockdown)
{
    const bool refused = instruction_error == EPERM || device_error == EPERM;
    if (refused && lockdown_active(lockdown))
        return ACCESS_LOCKDOWN;
    if (refused || instruction_error == EACCES || device_error == EACCES)
        return ACCESS_PERMISSION;
    const bool no_instructions = instruction_error == 0 || instruction_error == ENOSYS;
    const bool no_device = device_error == ENOENT || device_error == ENODEV || device_error == ENXIO;
    return no_instructions && no_device ? ACCESS_UNAVAILABLE : ACCESS_OTHER;
}

int port_access_acquire(const port_access_config& config, uint16_t base,
                        std::unique_ptr<port_io>& io, std::string& message)
{
    int instruction_error = 0;
    if (config.io_instructions) {
        instruction_error = request_ports(base, config.extended);
#if defined(__x86_64__) || defined(__i386__)
        if (instruction_error == 0) {
            io = instruction_port_io();
            return 0;
        }
#endif
        if (instruction_error != ENOSYS) {
            message = failure_message(config, base, instruction_error, 0);
            return 1;
        }
    }
    const int fd = open(config.port_device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        io = file_port_io(fd);
        return 0;
    }
    const int device_error = errno;
    message = failure_message(config, base, instruction_error, device_error);
    return 1;
}

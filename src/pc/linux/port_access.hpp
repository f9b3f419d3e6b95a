// Getting access to the chosen port's registers: ioperm for the CPU's I/O
// instructions first, /dev/port where the kernel lacks ioperm, and one clear
// line saying what is needed when neither is granted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/linux/port_io.hpp"

struct port_access_config {
    std::string root = "/";                 // where sys/kernel/security/lockdown is read
    std::string port_device = "/dev/port";  // read and written at the port address as offset
    bool io_instructions = true;            // try ioperm with inb/outb first (x86 only)
    bool extended = false;                  // the ECR at base + 0x402 too: the kernel lists it
};

// An I/O address as the messages write it: "0x378".
std::string hex_address(unsigned value);

enum access_cause { ACCESS_PERMISSION, ACCESS_LOCKDOWN, ACCESS_UNAVAILABLE, ACCESS_OTHER };

// Why access was not had, from the errno of ioperm and of opening the port
// device (0 for a path not tried) and the text of the kernel's lockdown file.
access_cause access_failure_cause(int instruction_error, int device_error,
                                  const std::string& lockdown);

// Access to the registers base to base + 2 (and the ECR where `config` says
// so), the timer's ports excepted.
// 0 with `io` set; 1 with `message`, one line without the program's name.
int port_access_acquire(const port_access_config& config, uint16_t base,
                        std::unique_ptr<port_io>& io, std::string& message);

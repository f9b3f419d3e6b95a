// One run at a time on a port: an advisory lock on a file per port base in
// run/lock, held until the process ends, whether or not the kernel's parport
// driver knows the port.
#pragma once

#include <cstdint>
#include <string>

// The lock file for `base` under the file-system root `root`
// (run/lock/lpt1200-0378.lock for 0x378).
std::string port_lock_path(const std::string& root, uint16_t base);

// 0: the lock is held for the rest of the process, or no lock file can be
// had here (no lock folder, or none this process may use) and the run goes on
// without one. 1: another process holds it; `message` names the lock file.
int port_lock_take(const std::string& root, uint16_t base, std::string& message);

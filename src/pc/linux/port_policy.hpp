// Which I/O port bases lpt1200 agrees to drive, decided before any port is
// requested or touched. The system board's own devices and the PCI
// configuration ports are never a parallel port; a program whose privileges
// come from its file (set-user-ID, set-group-ID, file capabilities) serves
// any local user, so it drives only the parallel ports the machine lists.
#pragma once

#include <cstdint>
#include <string>

// True when a line of a /proc/ioports text ("  0378-037a : parport0") names a
// parport range that holds all three registers of `base`.
bool ioports_list_parport(const std::string& text, uint16_t base);

// True when a /proc/ioports text lists the extended registers of the port at
// `base` (base + 0x400 to base + 0x402) under the name of the range that
// holds its three registers: an ECP port's own.
bool ioports_list_extended(const std::string& text, uint16_t base);

// True when the kernel under `root` lists `base` as a parallel port (a parport
// base-addr, or a parport range in proc/ioports) or the BIOS table holds it.
bool listed_parallel_port(const std::string& root, uint16_t base);

// True when this process was started with privileges its file gave it, for a
// user other than root.
bool privileges_from_file();

// 0: the run may use `base`. 1: `message` says in one line why it may not.
// `from_file` restricts it to the listed parallel ports (under `root`).
int port_policy_check(const std::string& root, uint16_t base, bool from_file,
                      std::string& message);

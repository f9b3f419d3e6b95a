// The table of LPT1 to LPT4 base addresses on Linux: the kernel's parport
// ports 0 to 3 where it has any, else the BIOS data area's table, else none.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using lpt_table = std::array<uint16_t, 4>;

// The first number of a base-addr file's text ("888\t1912\n"): true when it
// is a decimal number that fits 16 bits, with `base` set.
bool parse_base_addr(const std::string& text, uint16_t& base);

// The BIOS data area's LPT1 to LPT3 at physical 0x408: three little-endian
// words. The word after them, at 0x40E, is the segment of the Extended BIOS
// Data Area on every PC since the PS/2, not a port: LPT4 is 0.
constexpr unsigned BIOS_LPT_BYTES = 6;
lpt_table parse_bios_area(const uint8_t (&bytes)[BIOS_LPT_BYTES]);

// The base address of the kernel's parport `n` under the file-system root
// `root` (proc/sys/dev/parport/parport<n>/base-addr); false when it has none.
bool parport_base(const std::string& root, unsigned n, uint16_t& base);

// The BIOS data area's table, read through dev/mem under `root`; all zeros
// when it cannot be read.
lpt_table bios_lpt_table(const std::string& root);

// LPT(n + 1) is parport n when any of parport 0 to 3 has a base address;
// else the BIOS area read through dev/mem; else all zeros.
lpt_table lpt_table_read(const std::string& root);

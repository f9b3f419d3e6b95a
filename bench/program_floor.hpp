// The least time a program run can take (or a run that writes or reads a
// memory and erases nothing), as the parts' datasheets give
// their serial programming algorithm: entry (SCK low, a RESET pulse, 20 ms
// with RESET low, Programming Enable), Chip Erase and its cycle (on a byte
// part the RESET pulse and entry again that end it), each byte's or page's
// instructions and cycle, the verify's reads (a page's read-back among
// them), RESET released at the end; every instruction at the fastest bit
// the part's SCK phases allow at the chip's clock.
#pragma once

#include <cstdint>

#include "floor_model.hpp"

// A memory as a run writes it.
struct program_memory {
    unsigned loaded;     // bytes sent: a write instruction each, or a page load each
    unsigned pages;      // Write Memory Page instructions; 0 where each byte is written alone
    unsigned read;       // bytes read back
    uint64_t cycle_us;   // the datasheet's wait after each page, or each byte
};

struct program_shape {
    uint32_t clock_hz;
    // SCK low and high must each last more than this many clock periods.
    unsigned sck_low_clocks;
    unsigned sck_high_clocks;
    bool byte_part;  // its erase ends with RESET raised, and entry starts over
    uint64_t erase_us;
    program_memory flash;
    program_memory eeprom;
    bool erase = true;  // false: a run that only writes or reads, with no Chip Erase
};

// The port accesses one bit takes at `io_time_ns` an access: MOSI set with
// SCK low, SCK raised, MISO read, at the least, and each phase as many
// accesses as cover it.
uint64_t accesses_per_bit(const program_shape& shape, uint64_t io_time_ns);

floor_cost program_floor(const program_shape& shape, uint64_t io_time_ns);

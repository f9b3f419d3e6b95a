// The fixed waits the chip is given after a write (of memory or lock bits)
// and after Chip Erase, which grow as the chip's supply voltage falls.
#pragma once

#include <cstdint>

#include "link/time_base.hpp"

struct device_waits_record {
    ticks after_write;
    ticks after_erase;
};

// The waits of a chip at 5 V until device_waits_for_supply sets others.
extern device_waits_record device_waits;

// The datasheet's least waits for a chip at `supply_mv`, taken for the next
// lower voltage it tabulates (below 3.2 V, those figures carried on to
// 2.7 V), in whole ticks rounded up and one more; after Chip Erase never
// less than TICKS_10MS.
void device_waits_for_supply(uint32_t supply_mv);

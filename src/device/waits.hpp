// The fixed waits the chip is given after a write (of memory or lock bits)
// and after Chip Erase, which grow as the chip's supply voltage falls.
#pragma once

#include <cstdint>

#include "link/time_base.hpp"

struct device_waits_record {
    ticks after_write;
    ticks after_erase;
    ticks after_page;  // after Write Program Memory Page; a byte part's after_write
    ticks after_fuse;  // after a fuse byte or the lock byte; a byte part's after_write
};

// A wait that covers `us` microseconds the chip needs: a wait of N ticks
// may last only a little more than N - 1, so one tick more than the count.
ticks device_wait_covering(uint32_t us);

// The waits of a chip at 5 V until device_waits_for_supply sets others.
extern device_waits_record device_waits;

// The least waits of the run's part (device_part) at `supply_mv`, taken for
// the next lower voltage its row holds (below the lowest, the lowest's), in
// whole ticks rounded up and one more; after Chip Erase never less than
// TICKS_10MS. A paged part's page and fuse waits are its t_WD_FLASH and
// t_WD_FUSE, at any supply.
void device_waits_for_supply(uint32_t supply_mv);

// The waits of the lowest supply, 2.7 V: the longest any chip may need,
// whatever its supply.
device_waits_record device_waits_longest();

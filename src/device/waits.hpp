// The fixed waits the chip is given after a write (of memory or lock bits)
// and after Chip Erase, which grow as the chip's supply voltage falls.
#pragma once

#include <cstdint>

#include "device/device_context.hpp"

// The least waits of the context's part at `supply_mv`, into its waits,
// taken for the next lower voltage its row holds (below the lowest, the
// lowest's), in whole ticks rounded up and one more; after Chip Erase never less than
// TICKS_10MS. A paged part's page and fuse waits are its t_WD_FLASH and
// t_WD_FUSE, at any supply.
void device_waits_for_supply(device_context& device, uint32_t supply_mv);

// The waits of the lowest supply, 2.7 V: the longest any chip of `part`
// may need, whatever its supply.
device_waits_record device_waits_longest(const part_row& part);

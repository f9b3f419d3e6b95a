// Where the chip is not polled, each wait must cover the longest write or
// erase cycle the part's datasheet allows at the chip's supply voltage; a
// part that answers Poll RDY/BSY is polled for at most as long.
//
// A wait of N ticks starts anywhere within a tick and so lasts only a little
// more than N - 1 whole ticks: each wait is one tick longer than the cycle's
// own count of ticks, so that it covers the cycle at any port speed.
#include "device/waits.hpp"

#include <algorithm>

#include "device/parts.hpp"

namespace {

const part_supply_waits& row_for(uint32_t supply_mv)
{
    const std::span<const part_supply_waits> table = device_part->waits;
    for (const part_supply_waits& row : table)
        if (supply_mv >= row.from_mv)
            return row;
    return table.back();
}

// A paged part's page and fuse waits are its t_WD_FLASH and t_WD_FUSE at
// any supply; a byte part's are its write's.
device_waits_record waits_of(const part_supply_waits& row)
{
    const ticks write = device_wait_covering(row.write_us);
    const part_paging* paging = device_part->paging;
    return {write, std::max(device_wait_covering(row.erase_us), TICKS_10MS),
            paging != nullptr ? device_wait_covering(paging->flash_us) : write,
            paging != nullptr ? device_wait_covering(paging->fuse_us) : write};
}

}  // namespace

ticks device_wait_covering(uint32_t us) { return ticks_for_us(us) + 1; }

device_waits_record device_waits = {device_wait_covering(4000), TICKS_10MS, device_wait_covering(4000),
                                    device_wait_covering(4000)};

void device_waits_for_supply(uint32_t supply_mv) { device_waits = waits_of(row_for(supply_mv)); }

device_waits_record device_waits_longest() { return waits_of(device_part->waits.back()); }

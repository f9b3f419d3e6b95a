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

const part_supply_waits& row_for(const part_row& part, uint32_t supply_mv)
{
    const std::span<const part_supply_waits> table = part.waits;
    for (const part_supply_waits& row : table)
        if (supply_mv >= row.from_mv)
            return row;
    return table.back();
}

// A paged part's page and fuse waits are its t_WD_FLASH and t_WD_FUSE at
// any supply; a byte part's are its write's.
device_waits_record waits_of(const part_row& part, const part_supply_waits& row)
{
    const ticks write = device_wait_covering(row.write_us);
    const part_paging* paging = part.paging;
    return {write, std::max(device_wait_covering(row.erase_us), TICKS_10MS),
            paging != nullptr ? device_wait_covering(paging->flash_us) : write,
            paging != nullptr ? device_wait_covering(paging->fuse_us) : write};
}

}  // namespace

void device_waits_for_supply(device_context& device, uint32_t supply_mv)
{
    device.waits = waits_of(*device.part, row_for(*device.part, supply_mv));
}

device_waits_record device_waits_longest(const part_row& part) { return waits_of(part, part.waits.back()); }

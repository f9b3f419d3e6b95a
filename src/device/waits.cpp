// The chip is never polled, so each wait must cover the longest write or
// erase cycle the datasheet allows at the chip's supply voltage.
//
// A wait of N ticks starts anywhere within a tick and so lasts only a little
// more than N - 1 whole ticks: each wait is one tick longer than the cycle's
// own count of ticks, so that it covers the cycle at any port speed.
//
// The datasheet tabulates no voltage below 3.2 V although the chip runs from
// 2.7 V; there the cycles are its 3.2 V figures carried on along the trend
// from 3.6 to 3.2 V (2 ms and 4 ms more for each 0.4 V less) down to 2.7 V.
#include "device/waits.hpp"

#include <algorithm>
#include <iterator>

namespace {

struct supply_waits {
    uint32_t from_mv;  // the tabulated voltage; the last row holds below it too
    uint32_t write_us;
    uint32_t erase_us;
};

constexpr supply_waits TABLE[] = {
    {5000, 4000, 8000},
    {4000, 6000, 12000},
    {3600, 7000, 14000},
    {3200, 9000, 18000},
    {2700, 11500, 23000},
};

const supply_waits& row_for(uint32_t supply_mv)
{
    for (const supply_waits& row : TABLE)
        if (supply_mv >= row.from_mv)
            return row;
    return TABLE[std::size(TABLE) - 1];
}

device_waits_record waits_of(const supply_waits& row)
{
    return {device_wait_covering(row.write_us),
            std::max(device_wait_covering(row.erase_us), TICKS_10MS)};
}

}  // namespace

ticks device_wait_covering(uint32_t us) { return ticks_for_us(us) + 1; }

device_waits_record device_waits = {device_wait_covering(4000), TICKS_10MS};

void device_waits_for_supply(uint32_t supply_mv) { device_waits = waits_of(row_for(supply_mv)); }

device_waits_record device_waits_longest() { return waits_of(TABLE[std::size(TABLE) - 1]); }

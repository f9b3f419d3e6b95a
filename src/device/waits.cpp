// The chip is never polled, so each wait must cover the longest write or
// erase cycle the datasheet allows at the chip's supply voltage.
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
};

const supply_waits& row_for(uint32_t supply_mv)
{
    for (const supply_waits& row : TABLE)
        if (supply_mv >= row.from_mv)
            return row;
    return TABLE[std::size(TABLE) - 1];
}

}  // namespace

device_waits_record device_waits = {ticks_for_us(4000), TICKS_10MS};

void device_waits_for_supply(uint32_t supply_mv)
{
    const supply_waits& row = row_for(supply_mv);
    device_waits.after_write = ticks_for_us(row.write_us);
    device_waits.after_erase = std::max(ticks_for_us(row.erase_us), TICKS_10MS);
}

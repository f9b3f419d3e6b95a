// The rows come from each part's datasheet: its signature bytes, the address
// fields of its Read and Write Program Memory and EEPROM instructions, its
// serial programming algorithm (whether Programming Enable echoes 0x53), its
// data polling (a flash byte being written reads $7F on the AT90S2313 and
// AT90S8515, $FF on the AT90S1200 and ATtiny12) and its tables of least
// waits after a write and after Chip Erase. Every part here takes the
// AT90S1200's instructions as they are; only their address fields are wider.
#include "device/parts.hpp"

#include <algorithm>
#include <iterator>

#include "device/memory.hpp"

namespace {

// The AT90S1200's t_WD_PROG and t_WD_ERASE at 5.0, 4.0, 3.6 and 3.2 V. The
// datasheet tabulates no voltage below 3.2 V although the chip runs from
// 2.7 V; there the cycles are its 3.2 V figures carried on along the trend
// from 3.6 to 3.2 V (2 ms and 4 ms more for each 0.4 V less) down to 2.7 V.
constexpr part_supply_waits AT90S1200_WAITS[] = {
    {5000, 4000, 8000},
    {4000, 6000, 12000},
    {3600, 7000, 14000},
    {3200, 9000, 18000},
    {2700, 11500, 23000},
};

// For a part whose datasheet tables of waits were not to be had: the
// longest waits the AT90S1200's row gives (at 2.7 V), at every supply. The
// chip is never polled, so a wait too long costs only time, one too short
// the data.
constexpr part_supply_waits LONGEST_WAITS[] = {
    {0, AT90S1200_WAITS[std::size(AT90S1200_WAITS) - 1].write_us,
     AT90S1200_WAITS[std::size(AT90S1200_WAITS) - 1].erase_us},
};

constexpr part_row ROWS[] = {
    {"at90s1200", "AT90S1200", {0x1E, 0x90, 0x01}, 9, 6, false, 0xFF, AT90S1200_WAITS},
    {"at90s2313", "AT90S2313", {0x1E, 0x91, 0x01}, 10, 7, true, 0x7F, LONGEST_WAITS},
    {"at90s8515", "AT90S8515", {0x1E, 0x93, 0x01}, 12, 9, true, 0x7F, LONGEST_WAITS},
    {"attiny12", "ATtiny12", {0x1E, 0x90, 0x05}, 9, 6, true, 0xFF, LONGEST_WAITS},
};

// The row with the largest flash, which has the largest EEPROM too.
constexpr const part_row& largest_row()
{
    const part_row* largest = &ROWS[0];
    for (const part_row& row : ROWS)
        if (row.flash_size() > largest->flash_size())
            largest = &row;
    return *largest;
}
static_assert(std::all_of(std::begin(ROWS), std::end(ROWS), [](const part_row& row) {
    return row.eeprom_size() <= largest_row().eeprom_size();
}));
static_assert(largest_row().flash_size() == PART_MAX_MEMORY);
static_assert(ROWS[0].flash_size() == FLASH_SIZE && ROWS[0].eeprom_size() == EEPROM_SIZE,
              "the first row is the AT90S1200, whose sizes the defaults are");

}  // namespace

const std::span<const part_row> part_table(ROWS);

const part_row& default_part() { return ROWS[0]; }

const part_row& largest_part() { return largest_row(); }

const part_row* device_part = &ROWS[0];

const part_row* part_by_name(const std::string& name)
{
    const auto* row = std::find_if(std::begin(ROWS), std::end(ROWS),
                                   [&](const part_row& r) { return name == r.name; });
    return row == std::end(ROWS) ? nullptr : row;
}

bool part_signature_is(const part_row& part, std::span<const uint8_t> signature)
{
    return signature.size() >= PART_SIGNATURE_BYTES &&
           std::equal(part.signature.begin(), part.signature.end(), signature.begin());
}

const part_row* part_by_signature(std::span<const uint8_t> signature)
{
    const auto* row = std::find_if(std::begin(ROWS), std::end(ROWS),
                                   [&](const part_row& r) { return part_signature_is(r, signature); });
    return row == std::end(ROWS) ? nullptr : row;
}

// Each row from its part's datasheet: the signature bytes, the sizes its
// features give, the serial programming algorithm's "the second byte ($53)
// will echo back when issuing the third byte" (absent from the AT90S1200's),
// what its data polling reads while a flash byte is written ($7F on the
// AT90S2313 and AT90S8515, $FF on the others), its least waits after a
// write and after Chip Erase, and its speed grades. Where a datasheet's
// table of waits was not to be had, the part is given the longest cycles the
// AT90S1200's table holds, at every supply: the programmer, told no more,
// must wait as long as that.
#include "pc/sim/chip_parts.hpp"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint64_t NS_PER_MS = 1000000;

// The AT90S1200 tabulates none below 3.2 V, though its slower grade runs
// from 2.7 V: there the 3.2 V figures are carried on along their trend from
// 3.6 V (2 ms more a write and 4 ms more an erase for each 0.4 V less) down
// to 2.7 V.
constexpr sim_supply_cycles AT90S1200_CYCLES[] = {
    {5000, 4 * NS_PER_MS, 8 * NS_PER_MS},
    {4000, 6 * NS_PER_MS, 12 * NS_PER_MS},
    {3600, 7 * NS_PER_MS, 14 * NS_PER_MS},
    {3200, 9 * NS_PER_MS, 18 * NS_PER_MS},
    {2700, 11500000, 23 * NS_PER_MS},
};
constexpr uint32_t AT90S1200_LOWEST_TABULATED_MV = 3200;

// The lowest supply's row: the longest cycles.
constexpr sim_supply_cycles LONGEST = AT90S1200_CYCLES[std::size(AT90S1200_CYCLES) - 1];
constexpr sim_supply_cycles UNTABULATED_CYCLES[] = {{0, LONGEST.write_ns, LONGEST.erase_ns}};

// The speed grades by their fastest clock in MHz, as the part names have
// them: AT90S1200-4 and -12, AT90S2313-4 and -10, AT90S8515-4 and -8; the
// ATtiny12 as ATtiny12V (1 MHz), ATtiny12L (4 MHz) and ATtiny12 (8 MHz).
constexpr sim_grade AT90S1200_GRADES[] = {{4, 4000000, 2700, 6000}, {12, 12000000, 4000, 6000}};
constexpr sim_grade AT90S2313_GRADES[] = {{4, 4000000, 2700, 6000}, {10, 10000000, 4000, 6000}};
constexpr sim_grade AT90S8515_GRADES[] = {{4, 4000000, 2700, 6000}, {8, 8000000, 4000, 6000}};
constexpr sim_grade ATTINY12_GRADES[] = {
    {4, 4000000, 2700, 5500}, {1, 1000000, 2200, 5500}, {8, 8000000, 4000, 5500}};

constexpr sim_part PARTS[] = {
    {"at90s1200", "AT90S1200", {0x1E, 0x90, 0x01}, 1024, 64, false, 0xFF, AT90S1200_CYCLES,
     AT90S1200_LOWEST_TABULATED_MV, AT90S1200_GRADES},
    {"at90s2313", "AT90S2313", {0x1E, 0x91, 0x01}, 2048, 128, true, 0x7F, UNTABULATED_CYCLES, 0, AT90S2313_GRADES},
    {"at90s8515", "AT90S8515", {0x1E, 0x93, 0x01}, 8192, 512, true, 0x7F, UNTABULATED_CYCLES, 0, AT90S8515_GRADES},
    {"attiny12", "ATtiny12", {0x1E, 0x90, 0x05}, 1024, 64, true, 0xFF, UNTABULATED_CYCLES, 0, ATTINY12_GRADES},
};

static_assert(std::all_of(std::begin(PARTS), std::end(PARTS), [](const sim_part& p) {
    return p.flash_bytes <= SIM_MAX_FLASH && p.eeprom_bytes <= SIM_MAX_EEPROM;
}));

}  // namespace

const sim_part& sim_default_part() { return PARTS[0]; }

const sim_part* sim_part_named(const std::string& name)
{
    const auto* part = std::find_if(std::begin(PARTS), std::end(PARTS),
                                    [&](const sim_part& p) { return name == p.name; });
    return part == std::end(PARTS) ? nullptr : part;
}

const sim_part* sim_part_signed(std::span<const uint8_t, 3> signature)
{
    const auto* part = std::find_if(std::begin(PARTS), std::end(PARTS), [&](const sim_part& p) {
        return std::equal(p.signature.begin(), p.signature.end(), signature.begin());
    });
    return part == std::end(PARTS) ? nullptr : part;
}

std::string sim_part_names()
{
    std::string names;
    for (const sim_part& part : PARTS)
        names += (names.empty() ? "" : ", ") + std::string(part.name);
    return names;
}

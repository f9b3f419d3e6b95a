// Each row from its part's datasheet: the signature bytes, the sizes its
// features give, the serial programming algorithm's "the second byte ($53)
// will echo back when issuing the third byte" (absent from the AT90S1200's),
// and its least waits after a write and after Chip Erase. Where a datasheet's
// table of waits was not to be had, the part is given the longest cycles the
// AT90S1200's table holds, at every supply: the programmer, told no more,
// must wait as long as that.
#include "pc/sim/chip_parts.hpp"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint64_t NS_PER_MS = 1000000;

constexpr sim_supply_cycles AT90S1200_CYCLES[] = {
    {5000, 4 * NS_PER_MS, 8 * NS_PER_MS},
    {4000, 6 * NS_PER_MS, 12 * NS_PER_MS},
    {3600, 7 * NS_PER_MS, 14 * NS_PER_MS},
    {3200, 9 * NS_PER_MS, 18 * NS_PER_MS},
};

// The lowest supply's row: the longest cycles.
constexpr sim_supply_cycles LONGEST = AT90S1200_CYCLES[std::size(AT90S1200_CYCLES) - 1];
constexpr sim_supply_cycles UNTABULATED_CYCLES[] = {{0, LONGEST.write_ns, LONGEST.erase_ns}};

constexpr sim_part PARTS[] = {
    {"at90s1200", {0x1E, 0x90, 0x01}, 1024, 64, false, AT90S1200_CYCLES},
    {"at90s2313", {0x1E, 0x91, 0x01}, 2048, 128, true, UNTABULATED_CYCLES},
    {"at90s8515", {0x1E, 0x93, 0x01}, 8192, 512, true, UNTABULATED_CYCLES},
    {"attiny12", {0x1E, 0x90, 0x05}, 1024, 64, true, UNTABULATED_CYCLES},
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

// A run starts at a held byte whose left neighbour is not held, or is outside
// the window.
#include "image/held_runs.hpp"

std::vector<held_run> held_runs(const image_map& map, uint16_t adr0, uint16_t num)
{
    std::vector<held_run> runs;
    const unsigned end = unsigned{adr0} + num;
    for (unsigned a = adr0; a < end; ++a) {
        if (!map.held[a])
            continue;
        if (runs.empty() || runs.back().start + runs.back().length != a)
            runs.push_back({static_cast<uint16_t>(a), 0});
        ++runs.back().length;
    }
    return runs;
}

void narrow_to_held(const image_map& map, uint16_t& adr0, uint16_t& num)
{
    const std::vector<held_run> runs = held_runs(map, adr0, num);
    if (runs.empty()) {
        num = 0;
        return;
    }
    const unsigned end = unsigned{runs.back().start} + runs.back().length;
    adr0 = runs.front().start;
    num = static_cast<uint16_t>(end - runs.front().start);
}

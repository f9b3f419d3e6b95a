// The scripted PC's bookkeeping.
#include "support/script_pc.hpp"

void script_pc::port_out(uint16_t address, uint8_t value)
{
    if (before_access)
        before_access(log.size());
    log.push_back({address, value, true});
}

uint8_t script_pc::port_in(uint16_t address)
{
    if (before_access)
        before_access(log.size());
    uint8_t value = fallback;
    auto it = reads.find(address);
    if (it != reads.end() && !it->second.empty()) {
        value = it->second.front();
        it->second.pop_front();
    }
    log.push_back({address, value, false});
    return value;
}

size_t script_pc::count(uint16_t address, bool write) const
{
    size_t n = 0;
    for (const script_access& a : log)
        n += a.address == address && a.write == write;
    return n;
}

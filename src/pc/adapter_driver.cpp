// Routes the core's calls to the installed driver. Without one the port is
// an empty bus and the clock stands still.
#include "pc/adapter_driver.hpp"

namespace {
adapter_driver* current = nullptr;
}

void driver_install(adapter_driver* driver) { current = driver; }
adapter_driver* driver_installed() { return current; }

uint16_t port_table_entry(unsigned n)
{
    if (n < 1 || n > 4 || current == nullptr)
        return 0;
    return current->port_base(n);
}

bool port_table_extended(uint16_t base) { return current != nullptr && current->port_extended(base); }

void lines_write(uint16_t address, uint8_t value)
{
    if (current != nullptr)
        current->lines_write(address, value);
}

uint8_t lines_read(uint16_t address) { return current != nullptr ? current->lines_read(address) : 0xFF; }

uint8_t lines_read_repeat(uint16_t address, unsigned count)
{
    return current != nullptr ? current->lines_read_repeat(address, count) : 0xFF;
}

uint8_t adapter_driver::lines_read_repeat(uint16_t address, unsigned count)
{
    uint8_t value = 0xFF;
    for (unsigned n = 0; n < count; ++n)
        value = lines_read(address);
    return value;
}

void clock_start()
{
    if (current != nullptr)
        current->clock_start();
}

void clock_stop()
{
    if (current != nullptr)
        current->clock_stop();
}

uint32_t clock_now() { return current != nullptr ? current->clock_now() : 0; }

void clock_wait(uint32_t duration)
{
    if (current != nullptr)
        current->clock_wait(duration);
}

void break_set(break_handler handler)
{
    if (current != nullptr)
        current->break_set(handler);
}

break_handler break_get() { return current != nullptr ? current->break_get() : nullptr; }

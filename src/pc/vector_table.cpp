// The interrupt vector table and the BIOS's default handler.
#include "pc/vector_table.hpp"

void bios_default_handler() {}

void vector_table_reset(vector_table& table) { table.entries.fill(bios_default_handler); }

int_handler vector_table_get(const vector_table& table, uint8_t number)
{
    return table.entries[number];
}

void vector_table_set(vector_table& table, uint8_t number, int_handler handler)
{
    table.entries[number] = handler;
}

bool vector_table_is_default(const vector_table& table, uint8_t number)
{
    return table.entries[number] == bios_default_handler;
}

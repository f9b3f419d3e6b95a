// The PC's 256 interrupt vectors. Each starts at the BIOS's own handler,
// which only returns from the interrupt, as INT 1Ch's does on a PC.
#pragma once

#include <array>
#include <cstdint>

#include "pc/pc.hpp"

struct vector_table {
    std::array<int_handler, 256> entries;
};

// The handler every vector holds at boot: it only returns.
void bios_default_handler();

void vector_table_reset(vector_table& table);
int_handler vector_table_get(const vector_table& table, uint8_t number);
void vector_table_set(vector_table& table, uint8_t number, int_handler handler);
// True when `number` holds the BIOS's handler again.
bool vector_table_is_default(const vector_table& table, uint8_t number);

// The shared part of both PCs; each derives from it and adds its clock and
// its ports.
#include "pc/pc_board.hpp"

#include "pc/pc_timer.hpp"

pc_board::pc_board(const lpt_bases& table) : bios(table)
{
    pit_reset(pit);
    vector_table_reset(vectors);
}

int_handler pc_board::vector_get(uint8_t number) { return vector_table_get(vectors, number); }

void pc_board::vector_set(uint8_t number, int_handler handler)
{
    vector_table_set(vectors, number, handler);
}

uint16_t pc_board::lpt_base(unsigned n) { return n >= 1 && n <= 4 ? bios[n - 1] : 0; }

bool pc_board::lpt_extended(uint16_t base) const { return base != 0 && base == extended_base; }

void pc_board::list_extended(uint16_t base) { extended_base = base; }

bool pc_board::timer_restored() const { return pc_timer_restored(pit, vectors); }

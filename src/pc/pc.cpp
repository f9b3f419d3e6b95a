// Routes the PC services to the installed machine.
#include "pc/pc_machine.hpp"

namespace {
pc_machine* current = nullptr;
}

void pc_install(pc_machine* machine) { current = machine; }
pc_machine* pc_installed() { return current; }

void port_out(uint16_t address, uint8_t value) { current->port_out(address, value); }
uint8_t port_in(uint16_t address) { return current->port_in(address); }
int_handler vector_get(uint8_t number) { return current->vector_get(number); }
void vector_set(uint8_t number, int_handler handler) { current->vector_set(number, handler); }

uint16_t lpt_base_table(unsigned n)
{
    if (n < 1 || n > 4)
        return 0;
    return current->lpt_base(n);
}

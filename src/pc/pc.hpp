// The PC services the programmer reaches directly: I/O ports, the interrupt
// vector table and the BIOS table of parallel-port base addresses. This is the
// only way the core touches the machine; it never learns which PC serves it.
#pragma once

#include <cstdint>

using int_handler = void (*)();

void port_out(uint16_t address, uint8_t value);
uint8_t port_in(uint16_t address);

int_handler vector_get(uint8_t number);
void vector_set(uint8_t number, int_handler handler);

// Entry n (1 to 4) of the BIOS table: the base address of LPTn, 0 for none.
uint16_t lpt_base_table(unsigned n);

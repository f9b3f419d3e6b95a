// The PC services the programmer reaches directly: I/O ports, the interrupt
// vector table and the BIOS table of parallel-port base addresses. This is
// the only way the core
// touches the machine; it never learns which PC serves it.
#pragma once

#include <cstdint>

using int_handler = void (*)();

// The PC's fixed places the programmer uses: the 8254 timer's channel 0 data
// port and command port, the timer tick interrupt and Ctrl-Break's.
constexpr uint16_t PIT_PORT_CH0 = 0x40;
constexpr uint16_t PIT_PORT_CMD = 0x43;
constexpr uint8_t INT_TIMER_TICK = 0x1C;
constexpr uint8_t INT_CTRL_BREAK = 0x23;

void port_out(uint16_t address, uint8_t value);
uint8_t port_in(uint16_t address);

int_handler vector_get(uint8_t number);
void vector_set(uint8_t number, int_handler handler);

// Entry n (1 to 4) of the BIOS table: the base address of LPTn, 0 for none.
uint16_t lpt_base_table(unsigned n);

// An ECP port's extended registers, base + 0x400 to base + 0x402, of which
// the last, the extended control register, holds the port's mode.
constexpr uint16_t LPT_ECR_OFFSET = 0x402;
// True when the platform lists the extended registers as the port's own, so
// that they may be touched.
bool lpt_extended_registers(uint16_t base);

// Any of the services above may end the process, through exit, when a
// signal has come since the last one (the PC looks between port accesses):
// the exit duties below then run as on every other way out.

// Registers `action`, what must happen on every way out once something is
// set up. One atexit handler, installed with the first, runs the actions the
// last registered first, so that what was set up last is undone first (the
// time base before the PC it ran on). An action registered again runs once,
// in the place of its first registration.
void exit_register(void (*action)());

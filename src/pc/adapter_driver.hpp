// The adapter driver: the only way the core reaches the machine, in the
// manner of a bit-bang master. It writes the port's output lines and reads
// its input lines a register at a time, reads the time and waits, and names
// the ports the platform knows. Each program installs its own: the simulated
// PC's keeps the 8254, the interrupt vectors and the BIOS table behind it,
// the Linux one the monotonic clock and the port's registers.
#pragma once

#include <cstdint>

#include "pc/exit_duties.hpp"

// A parallel port's registers by offset from its base, and an ECP port's
// extended control register, which holds the port's mode.
constexpr uint16_t LPT_DATA = 0;
constexpr uint16_t LPT_STATUS = 1;
constexpr uint16_t LPT_CONTROL = 2;
constexpr uint16_t LPT_ECR_OFFSET = 0x402;

using break_handler = void (*)();

class adapter_driver {
public:
    virtual ~adapter_driver() = default;

    // Entry n (1 to 4) of the platform's table of ports: LPTn's base, 0 for none.
    virtual uint16_t port_base(unsigned n) = 0;
    // True when the platform lists the port's extended registers as its own.
    virtual bool port_extended(uint16_t base) = 0;

    // A register of a port by its I/O address: written at once, in program
    // order; a read gives the levels its pins present at that moment.
    virtual void lines_write(uint16_t address, uint8_t value) = 0;
    virtual uint8_t lines_read(uint16_t address) = 0;
    // `count` (at least 1) reads of a register one after another, as many
    // lines_read calls would make them; the last one's value. Here the
    // reads themselves; a driver that knows nothing can change between them
    // may take them in one step.
    virtual uint8_t lines_read_repeat(uint16_t address, unsigned count);

    // The clock, in ticks of 1,193,180 Hz: started once a run, stopped on
    // every way out (and stopping one never started does no harm).
    virtual void clock_start() = 0;
    virtual void clock_stop() = 0;
    virtual uint32_t clock_now() = 0;  // wraps every 2^32 ticks
    // Returns once at least `duration` ticks have passed.
    virtual void clock_wait(uint32_t duration) = 0;

    // What runs first when a signal ends the run; nullptr: nothing.
    virtual void break_set(break_handler handler) = 0;
    virtual break_handler break_get() = 0;
};

// Makes `driver` the one the core reaches; nullptr uninstalls. Without one,
// writes vanish, reads give 0xFF and the clock stands at 0.
void driver_install(adapter_driver* driver);
adapter_driver* driver_installed();

// The installed driver's operations, as the core calls them. Any of them may
// end the process through exit when a signal has come since the last one:
// the exit duties then run as on every other way out.
uint16_t port_table_entry(unsigned n);
bool port_table_extended(uint16_t base);
void lines_write(uint16_t address, uint8_t value);
uint8_t lines_read(uint16_t address);
uint8_t lines_read_repeat(uint16_t address, unsigned count);
void clock_start();
void clock_stop();
uint32_t clock_now();
void clock_wait(uint32_t duration);
void break_set(break_handler handler);
break_handler break_get();

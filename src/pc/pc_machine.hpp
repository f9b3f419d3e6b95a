// A PC as a DOS program sees it: its I/O ports, interrupt vectors and BIOS
// table. The simulator builds one, a test may script one; the core never
// includes this, and reaches it through its driver (pc_driver.hpp).
#pragma once

#include "pc/pc.hpp"

class pc_machine {
public:
    virtual ~pc_machine() = default;
    virtual void port_out(uint16_t address, uint8_t value) = 0;
    virtual uint8_t port_in(uint16_t address) = 0;
    // `count` reads of one port in a row, the last one's value: here read
    // by read, as a DOS program makes them.
    virtual uint8_t port_in_repeat(uint16_t address, unsigned count)
    {
        uint8_t value = 0xFF;
        for (unsigned n = 0; n < count; ++n)
            value = port_in(address);
        return value;
    }
    virtual int_handler vector_get(uint8_t number) = 0;
    virtual void vector_set(uint8_t number, int_handler handler) = 0;
    virtual uint16_t lpt_base(unsigned n) = 0;
    virtual bool lpt_extended(uint16_t base) const = 0;
};

// Makes `machine` the PC that the services reach, and a pc_driver on it the
// adapter driver the core reaches; nullptr uninstalls both.
void pc_install(pc_machine* machine);
pc_machine* pc_installed();

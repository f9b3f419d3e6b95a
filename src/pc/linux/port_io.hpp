// The way to the parallel port's registers: the CPU's I/O instructions, or a
// file read and written one byte at a time at the port address as offset
// (/dev/port, or a regular file standing in for it).
#pragma once

#include <cstdint>
#include <memory>

// A parallel port's registers: data, status and control, from its base on.
constexpr unsigned PORT_REGISTERS = 3;

class port_io {
public:
    virtual ~port_io() = default;
    virtual void write(uint16_t address, uint8_t value) = 0;
    virtual uint8_t read(uint16_t address) = 0;
};

// Reaches the registers through `fd`, which it closes when destroyed. An
// address the file does not answer reads 0xFF, as an empty bus does.
std::unique_ptr<port_io> file_port_io(int fd);

#if defined(__x86_64__) || defined(__i386__)
// inb and outb; the process must hold the ports' permission (ioperm).
std::unique_ptr<port_io> instruction_port_io();
#endif

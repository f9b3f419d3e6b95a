// The x86 instructions that a program's inb and outb become, recognised from
// the bytes at the instruction that faulted: in al,dx (EC), out dx,al (EE),
// in al,imm8 (E4 ib) and out imm8,al (E6 ib).
#pragma once

#include <cstdint>

struct port_instruction {
    bool input;         // in: AL receives the byte read; out: AL is written
    bool immediate;     // the port is `port_imm`; otherwise it is DX
    uint8_t port_imm;
    unsigned length;    // the bytes to step over
};

// True when `code` starts with one of the four; `op` then describes it. The
// second byte is read only for the immediate forms.
bool decode_port_instruction(const uint8_t* code, port_instruction& op);

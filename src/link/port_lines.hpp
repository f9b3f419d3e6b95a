// The adapter's lines on the parallel port: the selected port's registers,
// the shadows of the output lines and the two line operations.
#pragma once

#include <cstdint>

struct lpt_port_record {
    uint16_t data_addr;
    uint16_t ctrl_addr;
    uint8_t ctrl_shadow;  // wanted control pin levels, 1 = high pin
    uint8_t data_shadow;  // the value last written to the data register
};

extern lpt_port_record lpt_port;

// The control bits whose pins the port inverts.
constexpr uint8_t CTRL_INVERT = 0x0B;

// Control lines (control register bits).
constexpr uint8_t SCK = 0x01;
constexpr uint8_t MOSI = 0x02;
constexpr uint8_t MISO = 0x04;
constexpr uint8_t CTL3 = 0x08;

// Data lines (data register bits).
constexpr uint8_t RESET = 0x01;
constexpr uint8_t D0 = RESET;
constexpr uint8_t D1 = 0x02;
constexpr uint8_t D2 = 0x04;
constexpr uint8_t D3 = 0x08;
constexpr uint8_t D4 = 0x10;
constexpr uint8_t D5 = 0x20;
constexpr uint8_t D6 = 0x40;
constexpr uint8_t D7 = 0x80;

enum line_op : unsigned { OP_CLEAR = 0, OP_SET = 1, OP_TOGGLE = 2 };

unsigned bit_op(uint8_t& byte, unsigned mask, unsigned op);
unsigned ctrl_lines(unsigned mask, unsigned op);
void data_lines(uint8_t value, uint8_t mask);

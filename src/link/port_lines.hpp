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

// The adapter's wiring, in one record: which register bit carries each line,
// which control bits the port inverts at its pins, and the levels the
// programmer puts on the lines at entry and leaves at the end. (The
// simulator's port and adapter keep their own copy of this wiring on
// purpose: they are what the programmer is tested against.)
struct adapter_wiring_record {
    // Control register bits; levels are pin levels (see ctrl_invert).
    uint8_t sck;   // pin 1, the chip's SCK
    uint8_t mosi;  // pin 14, the chip's MOSI
    uint8_t miso;  // pin 16, the chip's MISO, read back
    uint8_t ctl3;  // pin 17, not connected to the chip
    // Data register bit 0 (pin 2), the chip's RESET; bits 1 to 7 are D1 to D7.
    uint8_t reset;
    // Control bits 0, 1 and 3 are inverted at their pins.
    uint8_t ctrl_invert;
    // Entry: SCK low, the other control lines high; every data line as here
    // (RESET high, D1 to D3 low, D4 to D7 high) before RESET goes low.
    uint8_t entry_ctrl_high;
    uint8_t entry_data;
    // The end: all four control lines high; RESET pulsed low with end_pulse
    // high, then end_pulse low and end_low low: the data register reads 0xE1.
    uint8_t end_ctrl_high;
    uint8_t end_pulse;
    uint8_t end_low;
};

constexpr adapter_wiring_record ADAPTER_WIRING = {
    .sck = 0x01,
    .mosi = 0x02,
    .miso = 0x04,
    .ctl3 = 0x08,
    .reset = 0x01,
    .ctrl_invert = 0x0B,
    .entry_ctrl_high = 0x0E,
    .entry_data = 0xF1,
    .end_ctrl_high = 0x0F,
    .end_pulse = 0x02,
    .end_low = 0x10,
};
static_assert(ADAPTER_WIRING.entry_ctrl_high ==
              (ADAPTER_WIRING.mosi | ADAPTER_WIRING.miso | ADAPTER_WIRING.ctl3));
static_assert(ADAPTER_WIRING.end_ctrl_high == (ADAPTER_WIRING.sck | ADAPTER_WIRING.mosi |
                                               ADAPTER_WIRING.miso | ADAPTER_WIRING.ctl3));

enum line_op : unsigned { OP_CLEAR = 0, OP_SET = 1, OP_TOGGLE = 2 };

unsigned bit_op(uint8_t& byte, unsigned mask, unsigned op);
unsigned ctrl_lines(unsigned mask, unsigned op);
void data_lines(uint8_t value, uint8_t mask);

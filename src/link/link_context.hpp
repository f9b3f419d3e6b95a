// The link layer's context: the selected port with the shadows of its output
// lines, the serial transfer's settings and the lean transfer's state, and
// the data pins the entry levels leave alone. The run builds one (inside the
// device's context) and hands it to every line operation and transfer.
#pragma once

#include <cstdint>

#include "link/time_base.hpp"

struct lpt_port_record {
    uint16_t data_addr;
    uint16_t ctrl_addr;
    uint8_t ctrl_shadow;  // wanted control pin levels, 1 = high pin
    uint8_t data_shadow;  // the value last written to the data register
};

struct spi_settings_record {
    uint16_t msb_first;
    uint16_t late_sample;
    ticks delay_before_rise;
    ticks delay_after_rise;
    ticks delay_after_fall;
    ticks clock_timeout;
};

// The fixed transfer's settings before a run asks for others.
constexpr spi_settings_record SPI_DEFAULTS = {1, 0, 0, 0, 0, TICKS_200MS};

struct spi_lean_record {
    bool on;                 // the run's instructions go by the lean transfer
    uint32_t part_phase_ns;  // the phase a chip needs on the clock it ships with
    uint32_t delay_ns;       // the phase --sck-delay asks for; 0: the part's
    uint64_t access_ps;      // a port access's least time in picoseconds, 0 until measured
    unsigned phase_accesses; // accesses each phase of SCK lasts at least
};

struct link_context {
    lpt_port_record port = {0, 0, 0, 0};
    spi_settings_record spi = SPI_DEFAULTS;
    spi_lean_record lean = {false, 0, 0, 0, 1};
    uint8_t kept_data = 0;  // the data pins lines_entry leaves as they are
};

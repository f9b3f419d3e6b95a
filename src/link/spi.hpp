// The bit-by-bit serial transfer over SCK, MOSI and MISO, its settings and
// the one instruction frame every device operation shares.
#pragma once

#include <cstdint>

#include "link/time_base.hpp"

struct spi_settings_record {
    uint16_t msb_first;
    uint16_t late_sample;
    ticks delay_before_rise;
    ticks delay_after_rise;
    ticks delay_after_fall;
    ticks clock_timeout;
};

struct isp_frame_record {
    uint8_t tx[4];
    uint8_t rx[4];
};

extern spi_settings_record spi_settings;
extern isp_frame_record isp_frame;

void spi_defaults();
// Makes each of the three waits around the clock's edges at least `least`
// ticks: for chips on a slow clock, whose SCK phases must last longer.
void spi_sck_delay(ticks least);
[[nodiscard]] int spi_transfer(const uint8_t* tx, uint8_t* rx, uint16_t nbits);
[[nodiscard]] int read_miso();

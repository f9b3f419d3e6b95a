// The bit-by-bit serial transfer over SCK, MOSI and MISO, its settings and
// the four bytes of one instruction's frame.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/cable_lines.hpp"
#include "link/link_context.hpp"
#include "link/time_base.hpp"


// One instruction is four bytes out and the chip's four back, in one transfer.
constexpr uint16_t ISP_FRAME_BYTES = 4;
constexpr uint16_t ISP_FRAME_BITS = 8 * ISP_FRAME_BYTES;

struct isp_frame_record {
    std::array<uint8_t, ISP_FRAME_BYTES> tx;
    std::array<uint8_t, ISP_FRAME_BYTES> rx;
};


void spi_defaults(link_context& link);
// Makes each of the three waits around the clock's edges at least `least`
// ticks: for chips on a slow clock, whose SCK phases must last longer.
void spi_sck_delay(link_context& link, ticks least);
// --sck-delay's `us`: the three waits of the fixed transfer at least that
// long in whole ticks, each phase of the lean one that long all told.
void spi_sck_delay_us(link_context& link, uint32_t us);
// Moves `nbits` bits: out of `tx` and into `rx`, either of them empty for
// none; one that is given holds at least the bytes those bits fill.
[[nodiscard]] int spi_transfer(link_context& link, std::span<const uint8_t> tx, std::span<uint8_t> rx,
                               uint16_t nbits);
// Bits `first` to `end` - 1 of such a transfer, so that the chip's answer
// can be looked at before its last bits go out.
[[nodiscard]] int spi_transfer_part(link_context& link, std::span<const uint8_t> tx, std::span<uint8_t> rx,
                                    uint16_t first, uint16_t end);
[[nodiscard]] int read_miso(link_context& link);
// 0 once SCK reads high, 1 when clock_timeout passes first; read at least
// once before the time-out is looked at.
[[nodiscard]] int sck_reads_high(link_context& link, const ready_line& sck);

// Each bit: set MOSI, sample MISO while SCK is low, raise SCK and wait until
// it reads back high (the only sign that an adapter is there), lower SCK;
// each line where the run's cable has it. A run that chose the lean
// transfer (lean_transfer.cpp) has its bits moved there instead.
#include "link/spi.hpp"

#include <algorithm>
#include <initializer_list>

#include "link/cable_lines.hpp"
#include "link/cables.hpp"
#include "link/lean_transfer.hpp"
#include "link/port_lines.hpp"

namespace {

constexpr uint8_t MASKS_MSB_FIRST[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr uint8_t MASKS_LSB_FIRST[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

uint8_t bit_mask(link_context& link, unsigned i)
{
    return (link.spi.msb_first & 1) ? MASKS_MSB_FIRST[i % 8] : MASKS_LSB_FIRST[i % 8];
}

void wait_if_set(ticks delay)
{
    if (delay != 0)
        tb_wait(delay);
}

// The level three reads in a row agree on.
int steady_level(const ready_line& miso)
{
    int level = ready_level(miso);
    int run = 1;
    while (run < 3) {
        const int next = ready_level(miso);
        run = (next == level) ? run + 1 : 1;
        level = next;
    }
    return level;
}

}  // namespace

void spi_defaults(link_context& link)
{
    link.spi.msb_first = 1;
    link.spi.late_sample = 0;
    link.spi.delay_before_rise = 0;
    link.spi.delay_after_rise = 0;
    link.spi.delay_after_fall = 0;
    link.spi.clock_timeout = TICKS_200MS;
}

void spi_sck_delay(link_context& link, ticks least)
{
    for (ticks* delay : {&link.spi.delay_before_rise, &link.spi.delay_after_rise,
                         &link.spi.delay_after_fall})
        *delay = std::max(*delay, least);
}

void spi_sck_delay_us(link_context& link, uint32_t us)
{
    spi_sck_delay(link, ticks_for_us(us));
    spi_lean_delay(link, us);
}

int spi_transfer(link_context& link, std::span<const uint8_t> tx, std::span<uint8_t> rx, uint16_t nbits)
{
    return spi_transfer_part(link, tx, rx, 0, nbits);
}

int spi_transfer_part(link_context& link, std::span<const uint8_t> tx, std::span<uint8_t> rx, uint16_t first,
                      uint16_t end)
{
    if (link.lean.on)
        return lean_transfer(link, tx, rx, first, end);
    const cable_row& cable = cable_in_use();
    const ready_line sck = line_ready(link, cable.sck);
    const ready_line mosi = line_ready(link, cable.mosi);
    const ready_line miso = line_ready(link, cable.miso);
    for (unsigned i = first; i < end; ++i) {
        const uint8_t mask = bit_mask(link, i);
        const unsigned b = i / 8;
        if (!tx.empty())
            ready_set(link, mosi, (tx[b] & mask) != 0);
        const int early = steady_level(miso);
        wait_if_set(link.spi.delay_before_rise);
        ready_set(link, sck, true);
        if (sck_reads_high(link, sck) != 0)
            return 1;
        wait_if_set(link.spi.delay_after_rise);
        ready_set(link, sck, false);
        wait_if_set(link.spi.delay_after_fall);
        if (!rx.empty()) {
            const int v = link.spi.late_sample ? steady_level(miso) : early;
            bit_op(rx[b], mask, v ? OP_SET : OP_CLEAR);
        }
    }
    return 0;
}

int sck_reads_high(link_context& link, const ready_line& sck)
{
    deadline d;
    deadline_start(d, link.spi.clock_timeout);
    for (;;) {
        if (ready_level(sck) != 0)
            return 0;
        if (deadline_expired(d))
            return 1;
    }
}

int read_miso(link_context& link) { return steady_level(line_ready(link, cable_in_use().miso)); }

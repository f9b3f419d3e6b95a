// Each bit: reads until the low phase is long enough, the last of them
// MISO's sample, SCK raised, reads of SCK until the high phase is long
// enough, SCK lowered with the next bit's MOSI in the same write (or in one
// of its own right after, where MOSI is on another register). No register is
// read back after a write.
#include "link/lean_transfer.hpp"

#include <algorithm>

#include "link/cable_lines.hpp"
#include "link/cables.hpp"
#include "link/port_lines.hpp"
#include "link/spi.hpp"

namespace {

// Reads timed between two readings of the clock, in rounds whose fastest
// counts: a round that something else slowed (another process, on a busy
// machine) says nothing of the port, and a phase is only ever longer.
constexpr unsigned MEASURED_READS = 256;
constexpr unsigned MEASURE_ROUNDS = 8;
// A reading of the clock may itself be port accesses (the PC's timer), three
// of them between the two latches: counted as reads, they make an access
// shorter than it is, the safe side.
constexpr unsigned CLOCK_READING_ACCESSES = 3;
constexpr uint64_t PS_PER_S = 1000000000000;
// The measurement is a tick (0.84 us) in a round short or long, a third of
// a percent at 1 us an access: a phase within 1/128 of the time asked is
// taken as long enough.
constexpr uint64_t MEASURE_ERROR_PARTS = 128;
constexpr unsigned LONGEST_PAD = 16;

uint64_t measure_access_ps(uint16_t address)
{
    ticks least = UINT32_MAX;
    for (unsigned round = 0; round < MEASURE_ROUNDS; ++round) {
        const timestamp start = tb_now();
        for (unsigned n = 0; n < MEASURED_READS; ++n)
            lines_read(address);
        least = std::min<ticks>(least, tb_now() - start);
    }
    const uint64_t ps = uint64_t{least} * PS_PER_S / TICKS_PER_SECOND / (MEASURED_READS + CLOCK_READING_ACCESSES);
    return std::max<uint64_t>(ps, 1);
}

void count_phase_accesses(link_context& link)
{
    if (link.lean.access_ps == 0)
        return;
    const uint64_t phase_ps =
        uint64_t{link.lean.delay_ns != 0 ? link.lean.delay_ns : link.lean.part_phase_ns} * 1000;
    const uint64_t asked_ps = phase_ps - phase_ps / MEASURE_ERROR_PARTS;
    const uint64_t access_ps = link.lean.access_ps;
    link.lean.phase_accesses =
        static_cast<unsigned>(std::max<uint64_t>(1, (asked_ps + access_ps - 1) / access_ps));
}

uint8_t bit_mask(link_context& link, unsigned i)
{
    return static_cast<uint8_t>((link.spi.msb_first & 1) ? 0x80u >> (i % 8) : 1u << (i % 8));
}

// A line's level in a value read from its register.
bool level_in(const ready_line& line, uint8_t value) { return ((value & line.bit) != 0) != line.inverted; }

uint8_t& shadow_of(link_context& link, const ready_line& line)
{
    return line.control ? link.port.ctrl_shadow : link.port.data_shadow;
}

bool shadow_level(link_context& link, const ready_line& line)
{
    return ((shadow_of(link, line) & line.bit) != 0) != line.cable_inverts;
}

void shadow_set(link_context& link, const ready_line& line, bool high)
{
    uint8_t& shadow = shadow_of(link, line);
    const bool pin = high != line.cable_inverts;
    shadow = static_cast<uint8_t>(pin ? shadow | line.bit : shadow & ~line.bit);
}

// The line's register written from its shadow, not read back.
void write_shadow(link_context& link, const ready_line& line)
{
    if (line.control)
        lines_write(link.port.ctrl_addr, static_cast<uint8_t>(link.port.ctrl_shadow ^ LPT_CONTROL_INVERTED));
    else
        lines_write(link.port.data_addr, link.port.data_shadow);
}

// Reads of `address` until a phase has `made` = `least` accesses; a phase
// longer than a few reads (a slow chip's) is waited out on the clock, whose
// readings end it a little later each time rather than on the same edge of
// the chip's clock every time.
void pad_phase(link_context& link, unsigned& made, unsigned least, uint16_t address)
{
    if (least > made + LONGEST_PAD) {
        const uint64_t left_ps = uint64_t{least - made} * link.lean.access_ps;
        // A wait of N ticks lasts more than N - 1.
        tb_wait(static_cast<ticks>(left_ps * TICKS_PER_SECOND / PS_PER_S + 2));
        made = least;
        return;
    }
    if (made < least)
        lines_read_repeat(address, least - made);
    made = std::max(made, least);
}

struct lean_lines {
    ready_line sck, mosi, miso;
    bool mosi_with_sck;  // one register: MOSI changes in the write that lowers SCK
};

lean_lines lines_of_cable(link_context& link)
{
    const cable_row& cable = cable_in_use();
    lean_lines lines{line_ready(link, cable.sck), line_ready(link, cable.mosi), line_ready(link, cable.miso),
                     false};
    lines.mosi_with_sck = lines.mosi.address == lines.sck.address;
    return lines;
}

}  // namespace

void spi_lean_use(link_context& link, uint32_t part_phase_ns)
{
    link.lean.on = true;
    link.lean.part_phase_ns = part_phase_ns;
    if (link.lean.access_ps == 0)
        link.lean.access_ps = measure_access_ps(line_ready(link, cable_in_use().miso).address);
    count_phase_accesses(link);
}

void spi_exact_use(link_context& link) { link.lean.on = false; }

void spi_lean_delay(link_context& link, uint32_t us)
{
    link.lean.delay_ns = us * 1000;
    count_phase_accesses(link);
}

uint64_t spi_lean_phase_ps(link_context& link) { return link.lean.phase_accesses * link.lean.access_ps; }

// A phase is held where it starts, so the low phase after a transfer's last
// bit is whole whatever comes next (the end of the run raising SCK among
// it); a transfer starts with a whole low phase of its own, its first bit's
// MOSI written first, since what the lines went through before it (MOSI set
// at rest, SCK pulsed to find step) is not known here. MISO is read last in
// each low phase, as late before the rise as it can be. The first access of
// a high phase that has room for more than the rise reads SCK back, and so
// does the last bit's in any case; one that finds it low waits for it as
// the fixed transfer does: a short in between leaves the chip short of bits,
// so it carries nothing out.
int lean_transfer(link_context& link, std::span<const uint8_t> tx, std::span<uint8_t> rx, uint16_t first,
                  uint16_t end)
{
    const lean_lines lines = lines_of_cable(link);
    const unsigned phase = link.lean.phase_accesses;
    const auto bit_of = [&tx, &link](unsigned i) { return (tx[i / 8] & bit_mask(link, i)) != 0; };
    unsigned low = 0;
    if (!tx.empty() && first < end) {
        shadow_set(link, lines.mosi, bit_of(first));
        write_shadow(link, lines.mosi);
        ++low;
    }
    for (unsigned i = first; i < end; ++i) {
        pad_phase(link, low, phase - 1, lines.miso.address);
        const uint8_t sample = lines_read(lines.miso.address);
        shadow_set(link, lines.sck, true);
        write_shadow(link, lines.sck);
        unsigned high = 1;
        if ((phase > 1 || i + 1 == end) && !level_in(lines.sck, lines_read(lines.sck.address)) &&
            sck_reads_high(link, lines.sck) != 0)
            return 1;
        high += phase > 1 ? 1 : 0;
        pad_phase(link, high, phase, lines.sck.address);
        shadow_set(link, lines.sck, false);
        const bool mosi_changes =
            !tx.empty() && i + 1 < end && shadow_level(link, lines.mosi) != bit_of(i + 1);
        if (mosi_changes)
            shadow_set(link, lines.mosi, bit_of(i + 1));
        write_shadow(link, lines.sck);
        low = 1;
        if (mosi_changes && !lines.mosi_with_sck) {
            write_shadow(link, lines.mosi);
            ++low;
        }
        if (!rx.empty())
            bit_op(rx[i / 8], bit_mask(link, i), level_in(lines.miso, sample) ? OP_SET : OP_CLEAR);
    }
    if (first < end)
        pad_phase(link, low, phase, lines.miso.address);
    return 0;
}

// Counted from the datasheets' algorithm, not from the code under test: the
// line changes as the floor model counts them, each wait as its datasheet
// time (with the time base's reading before it), each instruction as 32
// bits at the fastest bit. The signature read program makes first is left
// out, as the floor model leaves it out of the AT90S1200's commands.
#include "program_floor.hpp"

#include <algorithm>

namespace {

constexpr uint64_t TIMER_HZ = 1193180;
constexpr uint64_t NS_PER_S = 1000000000;
constexpr uint64_t CTRL_LINES = 2;  // write the register, read it back
constexpr uint64_t DATA_LINES = 1;
constexpr uint64_t TB_NOW = 3;
constexpr uint64_t TB_INSTALL_AND_REMOVE = 6;
constexpr uint64_t INSTRUCTION_BITS = 32;
constexpr uint64_t LEAST_BIT_ACCESSES = 3;
constexpr uint64_t RESET_LOW_BEFORE_ENABLE_US = 20000;

// More than `clocks` periods, in whole ns.
uint64_t phase_ns(unsigned clocks, uint32_t clock_hz) { return clocks * NS_PER_S / clock_hz + 1; }

uint64_t accesses_covering(uint64_t ns, uint64_t io_time_ns) { return (ns + io_time_ns - 1) / io_time_ns; }

struct counter {
    floor_cost cost{0, TB_INSTALL_AND_REMOVE, 0};
    uint64_t io_time_ns;
    uint64_t bit_accesses;

    void instructions(uint64_t count) { cost.accesses += count * INSTRUCTION_BITS * bit_accesses; }
    void waits(uint64_t count, uint64_t us)
    {
        cost.timer_accesses += count * TB_NOW;
        cost.wait_ticks += count * ((us * TIMER_HZ + 999999) / 1000000);
    }
    // A RESET pulse the chip sees, 20 ms with RESET low, Programming Enable.
    void enable(const program_shape& shape)
    {
        cost.accesses += 2 * DATA_LINES + accesses_covering(phase_ns(2, shape.clock_hz), io_time_ns);
        waits(1, RESET_LOW_BEFORE_ENABLE_US);
        instructions(1);
    }
    // A byte part's write instruction or a paged part's page load for each
    // byte, a Write Memory Page for each page, each byte or page its cycle,
    // and the reads.
    void memory(const program_memory& m)
    {
        instructions(m.loaded + m.pages + m.read);
        waits(m.pages != 0 ? m.pages : m.loaded, m.cycle_us);
    }
};

}  // namespace

uint64_t accesses_per_bit(const program_shape& shape, uint64_t io_time_ns)
{
    const uint64_t low = accesses_covering(phase_ns(shape.sck_low_clocks, shape.clock_hz), io_time_ns);
    const uint64_t high = accesses_covering(phase_ns(shape.sck_high_clocks, shape.clock_hz), io_time_ns);
    return std::max(LEAST_BIT_ACCESSES, low + high);
}

floor_cost program_floor(const program_shape& shape, uint64_t io_time_ns)
{
    counter c;
    c.io_time_ns = io_time_ns;
    c.bit_accesses = accesses_per_bit(shape, io_time_ns);
    c.cost.accesses += CTRL_LINES;  // SCK low
    c.enable(shape);
    if (shape.erase) {
        c.instructions(1);
        c.waits(1, shape.erase_us);
        if (shape.byte_part)
            c.enable(shape);
    }
    c.memory(shape.flash);
    c.memory(shape.eeprom);
    c.cost.accesses += DATA_LINES + CTRL_LINES + DATA_LINES;  // RESET high, the lines, the rest
    return c.cost;
}

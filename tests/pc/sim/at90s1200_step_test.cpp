// Loss of step as the chip's clock makes it: one SCK phase of a Write
// EEPROM too short for a 4 MHz chip, the log line that tells it, what the
// chip wrote instead, and what MISO shows the programmer in that write and
// the three reads after it. The chip frames its instructions a bit behind
// from the lost bit on and decodes them so; what it shifts out is the bytes
// it took in, a bit short where the bit was lost.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "pc/sim/chip_bench.hpp"

namespace {

using rx4 = std::array<frame4, 4>;

const frame4 SENT[4] = {
    {0xC0, 0x00, 0x05, 0x12},  // Write EEPROM 0x05 = 0x12
    {0xA0, 0x00, 0x05, 0x00},  // Read EEPROM 0x05
    {0x30, 0x00, 0x00, 0x00},  // Read Signature Byte 0
    {0x30, 0x00, 0x01, 0x00},  // Read Signature Byte 1
};

struct phase_widths {
    uint64_t low_ns;   // before the bit's rise
    uint64_t high_ns;
};

// The four instructions, the write's bits with the widths `set` gives them
// (by bit number from 0, the first bit sent), then 10 ms, then the reads.
rx4 clock_in(chip_bench& b, const std::map<unsigned, phase_widths>& set)
{
    chip_driver& d = b.drive;
    rx4 rx{};
    for (unsigned n = 0; n < 4; ++n) {
        for (unsigned i = 0; i < 32; ++i) {
            const auto found = n == 0 ? set.find(i) : set.end();
            d.low_ns = found != set.end() ? found->second.low_ns : 1000;
            d.high_ns = found != set.end() ? found->second.high_ns : 2000;
            const uint8_t mask = static_cast<uint8_t>(0x80 >> (i % 8));
            if (d.clock_bit((SENT[n][i / 8] & mask) != 0))
                rx[n][i / 8] = static_cast<uint8_t>(rx[n][i / 8] | mask);
        }
        if (n == 0)
            d.wait(10 * MS);
    }
    return rx;
}

const char* const LOST = "; the chip's clock missed it: a bit lost, out of step until a RESET pulse";

TEST(chip_step, AShortPhaseLosesABitAndShiftsWhatTheChipTakes)
{
    const struct {
        const char* what;
        std::map<unsigned, phase_widths> set;
        std::string line;  // empty: no timing violation
        uint8_t eeprom_05;
        uint8_t eeprom_0a;
        rx4 rx;
    } cases[] = {
        {"in step", {}, "", 0x12, 0xFF,
         {{{0x00, 0xC0, 0x00, 0x05}, {0x12, 0xA0, 0x00, 0x12}, {0x00, 0x30, 0x00, 0x1E}, {0x00, 0x30, 0x00, 0x90}}}},
        // Four clock edges in 999 ns from an edge on: seen.
        {"high too short, seen", {{12, {1000, 999}}}, "timing violation: SCK high 999 ns, needs at least 1001 ns",
         0x12, 0xFF,
         {{{0x00, 0xC0, 0x00, 0x05}, {0x12, 0xA0, 0x00, 0x12}, {0x00, 0x30, 0x00, 0x1E}, {0x00, 0x30, 0x00, 0x90}}}},
        // A 0 of byte 1 lost: the chip takes C0 00 0A 25, then 40 00 0A 00
        // (refused: the chip is busy writing) and 60 00 00 00.
        {"high of a 0 missed", {{12, {1000, 700}}},
         std::string("timing violation: SCK high 700 ns, needs at least 1001 ns") + LOST, 0xFF, 0x25,
         {{{0x00, 0xC0, 0x00, 0x05}, {0x12, 0xA0, 0x00, 0x05}, {0x00, 0x30, 0x00, 0x00}, {0x00, 0x30, 0x00, 0x01}}}},
        // A 1 of the data lost: C0 00 05 05 written, its echo a bit short.
        {"high of a 1 missed", {{27, {1000, 700}}},
         std::string("timing violation: SCK high 700 ns, needs at least 1001 ns") + LOST, 0x05, 0xFF,
         {{{0x00, 0xC0, 0x00, 0x02}, {0x82, 0xA0, 0x00, 0x05}, {0x00, 0x30, 0x00, 0x00}, {0x00, 0x30, 0x00, 0x01}}}},
        // 100 ns from 50 ns past an edge holds none: the high phases of bits
        // 19 and 20 are one to the chip, and bit 20 is lost.
        {"low missed", {{19, {1000, 2050}}, {20, {100, 2000}}},
         std::string("timing violation: SCK low 100 ns, needs at least 251 ns") + LOST, 0xFF, 0x25,
         {{{0x00, 0xC0, 0x00, 0x05}, {0x12, 0xA0, 0x00, 0x05}, {0x00, 0x30, 0x00, 0x00}, {0x00, 0x30, 0x00, 0x01}}}},
        // 249 ns from an edge on holds it: seen.
        {"low too short, seen", {{20, {249, 2000}}}, "timing violation: SCK low 249 ns, needs at least 251 ns", 0x12,
         0xFF,
         {{{0x00, 0xC0, 0x00, 0x05}, {0x12, 0xA0, 0x00, 0x12}, {0x00, 0x30, 0x00, 0x1E}, {0x00, 0x30, 0x00, 0x90}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        chip_bench b;
        b.drive.enter();
        const rx4 rx = clock_in(b, c.set);
        for (unsigned n = 0; n < 4; ++n)
            EXPECT_EQ(rx[n], c.rx[n]) << "instruction " << n;
        EXPECT_EQ(b.state.eeprom[0x05], c.eeprom_05);
        EXPECT_EQ(b.state.eeprom[0x0A], c.eeprom_0a);
        if (c.line.empty())
            EXPECT_FALSE(b.logged("timing violation"));
        else
            EXPECT_TRUE(b.logged(c.line));
        EXPECT_EQ(b.logged("out of step"), c.line.find("out of step") != std::string::npos);

        // A RESET pulse puts it back in step.
        b.drive.low_ns = 1000;
        b.drive.high_ns = 2000;
        b.drive.enter();
        b.write({0xC0, 0x00, 0x06, 0x77});
        EXPECT_TRUE(b.last_carried_out());
        EXPECT_EQ(b.state.eeprom[0x06], 0x77);
    }
}

// The first broken rule is told, and the first lost bit; the many after
// them, on a clock far too slow, are not.
TEST(chip_step, OnlyTheFirstViolationAndTheFirstLossAreLogged)
{
    chip_bench b({32768});
    b.drive.enter();
    b.drive.transfer({0x30, 0x00, 0x00, 0x00});
    EXPECT_TRUE(b.chip.instructions().empty()) << "every high phase missed: no bit taken";
    EXPECT_EQ(b.chip.miso(b.drive.now_ns), miso_drive::none);
    size_t violations = 0;
    for (const std::string& line : b.log.lines())
        violations += line.find("timing violation") != std::string::npos ? 1 : 0;
    EXPECT_EQ(violations, 1u);
    EXPECT_TRUE(b.logged(std::string("timing violation: SCK high 2000 ns, needs at least 122071 ns") + LOST));
}

}  // namespace

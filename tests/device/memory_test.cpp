// Byte and block access to flash and EEPROM, each case with and without the
// adapter's SCK failing at a chosen edge: the status, the instructions that
// went out, the waits that followed and what the caller's buffer holds.
#include <gtest/gtest.h>

#include "device/device_trace.hpp"
#include "device/memory.hpp"

namespace {

// The device layer's context the cases run in.
device_context device;

using bytes = std::vector<uint8_t>;

// No byte here is 0xFF or UNTOUCHED, so a buffer byte shows whether it came from these eight, from
// erased flash beyond them or from no read at all.
const bytes FLASH = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
// The case reading address 0x1202 expects 0xE2, byte 2 here: the address goes out whole, as 0x12
// 0x02, and the chip answers from its low bits.
const bytes EEPROM = {0xE0, 0xE1, 0xE2, 0xE3};
const bytes SOURCE = {0xA1, 0xA2, 0xA3};
constexpr uint8_t UNTOUCHED = 0x5A;

// The buffer every case reads into; it starts each case UNTOUCHED.
bytes buffer(8, UNTOUCHED);

// FLASH with byte `i` changed.
bytes flash_but(size_t i)
{
    bytes b = FLASH;
    // Inverting all eight bits makes the byte differ whatever it held: 0x87 becomes 0x78. The
    // index is not checked, so `i` must be below 8.
    b[i] ^= 0xFF;
    return b;
}

// `head`, then UNTOUCHED up to the buffer's size.
bytes then_untouched(bytes head)
{
    head.resize(8, UNTOUCHED);
    return head;
}

// The first whole count of ticks not below the 4 ms a write takes at 5 V.
const device_step WRITE_WAIT = wait_of(4774);
// A failed edge: SCK polled until the clock's time-out.
const device_step TIMED_OUT = timeout_of(TICKS_200MS);

struct memory_case {
    const char* name;
    // Counts SCK edges from 1 over the whole operation, one a bit and so 32 an instruction: 2 * 32
    // + 1 is the first edge of the third instruction.
    unsigned fail_at;
    std::function<int()> op;
    // The status, the instructions that went out whole, then the waits. An instruction cut short
    // by the failing edge is not listed; TIMED_OUT among the waits stands for it.
    device_expect expected;
    bytes buffer_after;
};

// Flash is addressed by word: 0x20 reads the low byte, 0x28 the high one. Byte 5 is the high byte
// of word 2, hence 0x28 0x00 0x02 at index 5; the order must stay that of the byte addresses.
const instruction FLASH_READS[] = {
    {0x20, 0x00, 0x00, 0x55}, {0x28, 0x00, 0x00, 0x55}, {0x20, 0x00, 0x01, 0x55}, {0x28, 0x00, 0x01, 0x55},
    {0x20, 0x00, 0x02, 0x55}, {0x28, 0x00, 0x02, 0x55}, {0x20, 0x00, 0x03, 0x55}, {0x28, 0x00, 0x03, 0x55}};

// FLASH_READS of byte addresses `from` to `to`, `to` excluded.
std::vector<instruction> flash_reads(size_t from, size_t to)
{
    // `to` may be 8, the array's end: flash_reads(4, 8) gives the last four entries.
    return {std::begin(FLASH_READS) + from, std::begin(FLASH_READS) + to};
}

const memory_case cases[] = {
    {"write_byte of 0xA5 at flash byte 2",
     NO_FAILURE,
     [] { return write_byte(device, 2, 0xA5, REGION_FLASH); },
     {0, {{0x40, 0x00, 0x01, 0xA5}}, {WRITE_WAIT}},
     then_untouched({})},
    {"write_byte at the last EEPROM byte",
     NO_FAILURE,
     [] { return write_byte(device, 63, 0x3C, REGION_EEPROM); },
     {0, {{0xC0, 0x00, 0x3F, 0x3C}}, {WRITE_WAIT}},
     then_untouched({})},
    {"write_byte failing at its first edge",
     1,
     [] { return write_byte(device, 2, 0xA5, REGION_FLASH); },
     {1, {}, {TIMED_OUT}},
     then_untouched({})},
    {"write_byte failing at its last edge",
     32,
     [] { return write_byte(device, 3, 0xA5, REGION_FLASH); },
     {1, {}, {TIMED_OUT}},
     then_untouched({})},
    {"write_block of three flash bytes",
     NO_FAILURE,
     [] {
         // Byte addresses 1, 2 and 3 are word 0 high, word 1 low and word 1 high, hence 0x48,
         // 0x40, 0x48.
         return write_block(device, {SOURCE.data(), 3}, 1, REGION_FLASH);
     },
     {0,
      {{0x48, 0x00, 0x00, 0xA1}, {0x40, 0x00, 0x01, 0xA2}, {0x48, 0x00, 0x01, 0xA3}},
      {WRITE_WAIT, WRITE_WAIT, WRITE_WAIT}},
     then_untouched({})},
    {"write_block failing at its third byte",
     2 * 32 + 1,
     [] {
         return write_block(device, {SOURCE.data(), 3}, 1, REGION_FLASH);
     },
     {1, {{0x48, 0x00, 0x00, 0xA1}, {0x40, 0x00, 0x01, 0xA2}}, {WRITE_WAIT, WRITE_WAIT, TIMED_OUT}},
     then_untouched({})},
    {"write_block of an empty range",
     NO_FAILURE,
     [] {
         return write_block(device, {SOURCE.data(), 0}, 0, REGION_FLASH);
     },
     {0, {}, {}},
     then_untouched({})},
    {"fill_block of EEPROM beyond its size, address unmasked",
     NO_FAILURE,
     [] { return fill_block(device, 0xFF, 1000, 2, REGION_EEPROM); },
     {0, {{0xC0, 0x03, 0xE8, 0xFF}, {0xC0, 0x03, 0xE9, 0xFF}}, {WRITE_WAIT, WRITE_WAIT}},
     then_untouched({})},
    {"fill_block failing in its second byte",
     32 + 20,
     [] { return fill_block(device, 0xFF, 62, 3, REGION_EEPROM); },
     {1, {{0xC0, 0x00, 0x3E, 0xFF}}, {WRITE_WAIT, TIMED_OUT}},
     then_untouched({})},
    {"read_byte of the last flash byte",
     NO_FAILURE,
     [] { return read_byte(device, 1023, buffer[0], REGION_FLASH); },
     {0, {{0x28, 0x01, 0xFF, 0x55}}, {}},
     then_untouched({0xFF})},
    {"read_byte of EEPROM above 255, address unmasked",
     NO_FAILURE,
     [] { return read_byte(device, 0x1202, buffer[0], REGION_EEPROM); },
     {0, {{0xA0, 0x12, 0x02, 0x55}}, {}},
     then_untouched({0xE2})},
    {"read_byte failing at its last edge",
     32,
     [] { return read_byte(device, 1, buffer[0], REGION_FLASH); },
     {1, {}, {TIMED_OUT}},
     then_untouched({})},
    {"read_block of flash data",
     NO_FAILURE,
     [] {
         return read_block(device, {buffer.data(), 4}, 0, REGION_FLASH);
     },
     {1, flash_reads(0, 4), {}},
     then_untouched({0x10, 0x21, 0x32, 0x43})},
    {"read_block of erased EEPROM",
     NO_FAILURE,
     [] {
         // Addresses 62 and 63 lie beyond the four EEPROM bytes supplied and read 0xFF. Nothing
         // but 0xFF gives status 0, where the data of the case before gave 1.
         return read_block(device, {buffer.data(), 2}, 62, REGION_EEPROM);
     },
     {0, {{0xA0, 0x00, 0x3E, 0x55}, {0xA0, 0x00, 0x3F, 0x55}}, {}},
     then_untouched({0xFF, 0xFF})},
    {"read_block failing at its second byte",
     32 + 8,
     [] {
         // Edge 40 is the eighth of the second read: the first byte is already stored and stays,
         // the other three places keep UNTOUCHED.
         return read_block(device, {buffer.data(), 4}, 0, REGION_FLASH);
     },
     {2, flash_reads(0, 1), {TIMED_OUT}},
     then_untouched({0x10})},
    {"read_block of an empty range",
     NO_FAILURE,
     [] {
         return read_block(device, {buffer.data(), 0}, 0, REGION_EEPROM);
     },
     {0, {}, {}},
     then_untouched({})},
    {"verify_block of equal data",
     NO_FAILURE,
     [] { return verify_block(device, FLASH, buffer, 0, REGION_FLASH); },
     {1, flash_reads(0, 8), {}},
     FLASH},
    {"verify_block of one differing byte",
     NO_FAILURE,
     [] {
         // The vector from flash_but lives until the full expression ends, so the span into it
         // holds through the call; a span kept in a variable would dangle. The buffer receives the
         // chip's 0x87, not the 0x78 it is compared with.
         return verify_block(device, std::span<const uint8_t>(flash_but(7)).subspan(4), buffer, 4,
                             REGION_FLASH);
     },
     {3, flash_reads(4, 8), {}},
     then_untouched({0x54, 0x65, 0x76, 0x87})},
    {"verify_block failing after a differing byte",
     32 + 1,
     [] { return verify_block(device, flash_but(0), buffer, 0, REGION_FLASH); },
     {2, flash_reads(0, 1), {TIMED_OUT}},
     then_untouched({0x10})},
    {"verify_block of an empty range",
     NO_FAILURE,
     [] {
         return verify_block(device, {FLASH.data(), 0}, buffer, 0, REGION_FLASH);
     },
     {0, {}, {}},
     then_untouched({})},
};

TEST(memory, operations_with_and_without_a_failing_edge)
{
    for (const memory_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the run: the comparison below also covers the bytes a case leaves
        // alone.
        buffer.assign(8, UNTOUCHED);
        const device_setup setup{true, c.fail_at};
        // The contents go in with each case because write_block alters flash bytes 1 to 3, which
        // later reads expect to hold FLASH again.
        expect_device_trace(run_device_op(device, setup, FLASH, EEPROM, c.op), c.expected);
        EXPECT_EQ(buffer, c.buffer_after);
    }
}

}  // namespace

// Chip Erase with the longest cycle and the entry after it, and writes
// confirmed by reading back, on a chip at 5 V: the instructions, the waits
// and the RESET line, and what the reads brought back.
#include <gtest/gtest.h>

#include "device/device_trace.hpp"
#include "device/memory.hpp"
#include "device/polling.hpp"
#include "device/waits.hpp"

namespace {

// The device layer's context the cases run in.
device_context device;

using bytes = std::vector<uint8_t>;
constexpr uint8_t UNTOUCHED = 0x5A;

// One place for each byte of SOURCE: in the range cases index 0 belongs to address 8. The
// write_polled cases read into index 0 whatever their address.
bytes read_back(4, UNTOUCHED);

// The longest cycles of any supply.
const device_step LONGEST_ERASE = wait_of(device_waits_longest(default_part()).after_erase);
const device_step LONGEST_WRITE = wait_of(device_waits_longest(default_part()).after_write);
// 4 ms at 1,193,180 ticks a second is 4772.72 ticks, rounded up to 4773, and one tick more.
const device_step WRITE_WAIT = wait_of(4774);
const device_step TIMED_OUT = timeout_of(TICKS_200MS);
const device_step RESET_HIGH = data_of(0xF1);
const device_step RESET_LOW = data_of(0xF0);
// RESET low at least 20 ms before Programming Enable, then the 20 ms after it.
const device_step BEFORE_ENABLE = wait_of(device_wait_covering(20000));
const device_step AFTER_ENABLE = wait_of(TICKS_20MS);

const instruction ERASE = {0xAC, 0x80, 0x00, 0x00};
const instruction ENABLE = {0xAC, 0x53, 0x00, 0x00};

// 0xFF equals an erased byte, so the polled write leaves it out and read_skipped_range reads it
// instead. 0x00 waits LONGEST_WRITE in EEPROM but only WRITE_WAIT in flash.
const bytes SOURCE = {0x12, 0xFF, 0x00, 0x34};
const bool ALL[] = {true, true, true, true};
// Leaves out 0x34 at address 11: it is neither written nor read, and its place in `read_back`
// stays UNTOUCHED.
const bool BUT_THE_LAST[] = {true, true, true, false};

int write_range(uint8_t region, std::span<const bool> wanted)
{
    // Address 8 is the low byte of flash word 4, so in flash the range covers words 4 and 5; in
    // EEPROM the 8 goes out as it is.
    return write_polled_range(device, SOURCE, wanted, 8, region, read_back).status;
}

int read_range(uint8_t region, std::span<const bool> wanted)
{
    // Given the same SOURCE and `wanted`, this reads what the write passed over as erased: of
    // addresses 8 to 11 just 9, the high byte of word 4.
    return read_skipped_range(device, SOURCE, wanted, 8, region, read_back);
}

struct polling_case {
    const char* name;
    // Counted over all of the operation's instructions: 32 + 20 is edge 20 of the second one, so
    // the write has gone out and been waited for when its confirming read fails.
    unsigned fail_at;
    bytes flash;  // the chip's, from address 0
    std::function<int()> op;
    device_expect expected;
    bytes read_back_after;
};

// Programming flash only clears bits: 0xA5 over 0x0F leaves 0x0F & 0xA5 = 0x05, which the read
// reports as POLL_DIFFERENT. When Chip Erase itself fails, LONGEST_ERASE is still waited and RESET
// raised, but RESET does not go low again and ENABLE is not sent.
const polling_case cases[] = {
    {"erase_for_writing", NO_FAILURE, {}, [] { return erase_for_writing(device); },
     {0, {ERASE, ENABLE}, {LONGEST_ERASE, RESET_HIGH, RESET_LOW, BEFORE_ENABLE, AFTER_ENABLE}},
     bytes(4, UNTOUCHED)},
    {"erase_for_writing failing in Chip Erase", 10, {}, [] { return erase_for_writing(device); },
     {1, {}, {TIMED_OUT, LONGEST_ERASE, RESET_HIGH}}, bytes(4, UNTOUCHED)},
    {"write_polled: at 5 V the first read confirms", NO_FAILURE, {},
     [] { return write_polled(device, 3, 0xA5, REGION_FLASH, read_back[0]); },
     {POLL_WRITTEN, {{0x48, 0x00, 0x01, 0xA5}, {0x28, 0x00, 0x01, 0x55}}, {WRITE_WAIT}},
     {0xA5, UNTOUCHED, UNTOUCHED, UNTOUCHED}},
    {"write_polled: flash that was not erased holds old AND new", NO_FAILURE, {0, 0, 0, 0x0F},
     [] { return write_polled(device, 3, 0xA5, REGION_FLASH, read_back[0]); },
     {POLL_DIFFERENT, {{0x48, 0x00, 0x01, 0xA5}, {0x28, 0x00, 0x01, 0x55}}, {WRITE_WAIT}},
     {0x05, UNTOUCHED, UNTOUCHED, UNTOUCHED}},
    {"write_polled: EEPROM 0x00 is read once the longest cycle has passed", NO_FAILURE, {},
     [] { return write_polled(device, 9, 0x00, REGION_EEPROM, read_back[0]); },
     {POLL_WRITTEN, {{0xC0, 0x00, 0x09, 0x00}, {0xA0, 0x00, 0x09, 0x55}}, {LONGEST_WRITE}},
     {0x00, UNTOUCHED, UNTOUCHED, UNTOUCHED}},
    {"write_polled failing in its read", 32 + 20, {},
     [] { return write_polled(device, 3, 0xA5, REGION_FLASH, read_back[0]); },
     {POLL_TRANSFER_FAILED, {{0x48, 0x00, 0x01, 0xA5}}, {WRITE_WAIT, TIMED_OUT}},
     bytes(4, UNTOUCHED)},
    {"write_polled_range skips the erased value", NO_FAILURE, {},
     [] { return write_range(REGION_FLASH, ALL); },
     {POLL_WRITTEN,
      {{0x40, 0x00, 0x04, 0x12}, {0x20, 0x00, 0x04, 0x55}, {0x40, 0x00, 0x05, 0x00},
       {0x20, 0x00, 0x05, 0x55}, {0x48, 0x00, 0x05, 0x34}, {0x28, 0x00, 0x05, 0x55}},
      {WRITE_WAIT, WRITE_WAIT, WRITE_WAIT}},
     {0x12, UNTOUCHED, 0x00, 0x34}},
    {"write_polled_range only of the bytes wanted", NO_FAILURE, {},
     [] { return write_range(REGION_EEPROM, BUT_THE_LAST); },
     {POLL_WRITTEN,
      {{0xC0, 0x00, 0x08, 0x12}, {0xA0, 0x00, 0x08, 0x55}, {0xC0, 0x00, 0x0A, 0x00},
       {0xA0, 0x00, 0x0A, 0x55}},
      {WRITE_WAIT, LONGEST_WRITE}},
     {0x12, UNTOUCHED, 0x00, UNTOUCHED}},
    {"read_skipped_range reads the erased value only", NO_FAILURE, {},
     [] { return read_range(REGION_FLASH, ALL); },
     {0, {{0x28, 0x00, 0x04, 0x55}}, {}}, {UNTOUCHED, 0xFF, UNTOUCHED, UNTOUCHED}},
    {"read_skipped_range failing", 5, {}, [] { return read_range(REGION_FLASH, ALL); },
     {1, {}, {TIMED_OUT}}, bytes(4, UNTOUCHED)},
};

TEST(polling, erase_writes_and_reads_with_and_without_a_failing_edge)
{
    for (const polling_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this reset, a value read by the case before would stand where the next one
        // expects UNTOUCHED.
        read_back.assign(4, UNTOUCHED);
        const device_setup setup{true, c.fail_at};
        // The empty braces are the EEPROM contents. Flash not given by a case is expected erased,
        // as address 9 reading 0xFF shows.
        expect_device_trace(run_device_op(device, setup, c.flash, {}, c.op), c.expected);
        EXPECT_EQ(read_back, c.read_back_after);
    }
}

}  // namespace

// Chip Erase, Write Lock Bits and the signature, each with and without the
// adapter's SCK failing at a chosen edge: the waits and the raising of RESET
// come whatever the transfer did, the signature stops at its failed read.
#include <gtest/gtest.h>

#include "device/chip_ops.hpp"
#include "device/device_trace.hpp"

namespace {

// The device layer's context the cases run in.
device_context device;

using bytes = std::vector<uint8_t>;
constexpr uint8_t UNTOUCHED = 0x5A;

// The signature buffer every case reads into; it starts each case UNTOUCHED.
bytes signature(4, UNTOUCHED);

int read_into_signature()
{
    return read_signature(device, std::span<uint8_t, ISP_SIGNATURE_BYTES>(signature));
}

struct chip_ops_case {
    const char* name;
    unsigned fail_at;
    std::function<int()> op;
    device_expect expected;
    bytes signature_after;
};

// A failed edge: SCK polled until the clock's time-out.
const device_step TIMED_OUT = timeout_of(TICKS_200MS);
const device_step ERASE_WAIT = wait_of(TICKS_10MS);
const device_step RESET_HIGH = data_of(0xF1);
// The first whole count of ticks not below the 4 ms a write takes at 5 V.
const device_step LOCK_WAIT = wait_of(4774);
const std::vector<instruction> SIGNATURE_READS = {
    {0x30, 0x00, 0x00, 0x00}, {0x30, 0x00, 0x01, 0x00}, {0x30, 0x00, 0x02, 0x00}, {0x30, 0x00, 0x03, 0x00}};
const bytes UNREAD(4, UNTOUCHED);

const chip_ops_case cases[] = {
    {"chip_erase",
     NO_FAILURE,
     [] { return chip_erase(device); },
     {0, {{0xAC, 0x80, 0x00, 0x00}}, {ERASE_WAIT, RESET_HIGH}},
     UNREAD},
    {"chip_erase failing at its first edge",
     1,
     [] { return chip_erase(device); },
     {1, {}, {TIMED_OUT, ERASE_WAIT, RESET_HIGH}},
     UNREAD},
    {"chip_erase failing at its last edge",
     32,
     [] { return chip_erase(device); },
     {1, {}, {TIMED_OUT, ERASE_WAIT, RESET_HIGH}},
     UNREAD},
    {"write_lock_bits for lw",
     NO_FAILURE,
     [] { return write_lock_bits(device, ISP_LOCK_WRITES); },
     {0, {{0xAC, 0xFD, 0x00, 0x00}}, {LOCK_WAIT}},
     UNREAD},
    {"write_lock_bits for lr",
     NO_FAILURE,
     [] { return write_lock_bits(device, ISP_LOCK_READS_AND_WRITES); },
     {0, {{0xAC, 0xF9, 0x00, 0x00}}, {LOCK_WAIT}},
     UNREAD},
    {"write_lock_bits for lw failing at its last edge",
     32,
     [] { return write_lock_bits(device, ISP_LOCK_WRITES); },
     {1, {}, {TIMED_OUT, LOCK_WAIT}},
     UNREAD},
    {"write_lock_bits failing in its second byte",
     16,
     [] { return write_lock_bits(device, ISP_LOCK_READS_AND_WRITES); },
     {1, {}, {TIMED_OUT, LOCK_WAIT}},
     UNREAD},
    {"read_signature", NO_FAILURE, read_into_signature, {0, SIGNATURE_READS, {}}, {0x1E, 0x90, 0x01, 0xFF}},
    {"read_signature failing at index 2",
     2 * 32 + 1,
     read_into_signature,
     {1, {SIGNATURE_READS[0], SIGNATURE_READS[1]}, {TIMED_OUT}},
     {0x1E, 0x90, UNTOUCHED, UNTOUCHED}},
    {"read_signature failing at index 0", 1, read_into_signature, {1, {}, {TIMED_OUT}}, UNREAD},
};

TEST(chip_ops, operations_with_and_without_a_failing_edge)
{
    for (const chip_ops_case& c : cases) {
        SCOPED_TRACE(c.name);
        signature.assign(4, UNTOUCHED);
        const device_setup setup{true, c.fail_at};
        expect_device_trace(run_device_op(device, setup, {}, {}, c.op), c.expected);
        EXPECT_EQ(signature, c.signature_after);
    }
}

}  // namespace

// A part's fuse bytes (a paged part's, or a byte part's one), lock byte and
// calibration bytes: read with the chip's echo checked, and written so
// that a clock edge lost on the way cannot make the chip write what was
// not asked.
#pragma once

#include <cstdint>

#include "device/device_context.hpp"

// What a read or write of these bytes came to.
enum fuse_access_status : int {
    FUSE_ACCESS_OK = 0,
    FUSE_ACCESS_NO_CLOCK = 1,     // SCK did not read back high
    // The chip's echo of the instruction was not what was sent: it is out of
    // step with the clock, or MISO was disturbed. A write stopped there was
    // not completed: nothing more must be sent before a RESET pulse.
    FUSE_ACCESS_OUT_OF_STEP = 2,
};

// `which` is a fuse_byte the run's part has (part_fuse_layout); `value` is
// set only on FUSE_ACCESS_OK. A byte part's lock bits come as its lock byte
// shows them, LB1 at bit 1 and LB2 at bit 2; the lock byte is written on a
// paged part only.
[[nodiscard]] fuse_access_status read_fuse(device_context& device, unsigned which, uint8_t& value);
[[nodiscard]] fuse_access_status read_lock_byte(device_context& device, uint8_t& value);
[[nodiscard]] fuse_access_status read_calibration(device_context& device, unsigned index, uint8_t& value);

// The write's last clock edge, the one on which the chip carries it out,
// goes only after the echo of everything before it was right; then the full
// t_WD_FUSE passes without a poll, whose first edge would complete a write
// the chip was one edge short of. Either way the caller pulses RESET and
// enters programming mode again before anything else is sent.
[[nodiscard]] fuse_access_status write_fuse(device_context& device, unsigned which, uint8_t value);
[[nodiscard]] fuse_access_status write_lock_byte(device_context& device, uint8_t value);

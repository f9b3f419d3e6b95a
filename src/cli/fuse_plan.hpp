// Writing a part's fuse bytes and a paged part's lock byte: the bytes a run
// asks for, judged by safe mode against the chip in the socket before
// anything is changed, then written one by one, each read back.
#pragma once

#include <array>
#include <cstdint>

#include "cli/fuse_rules.hpp"
#include "device/fuse_access.hpp"

// What a run writes: each fuse byte that is `given`, then the lock byte.
struct fuse_plan {
    fuse_set fuses{};
    std::array<bool, PART_MAX_FUSE_BYTES> given{};
    uint8_t lock = 0xFF;
    bool lock_given = false;
};

// Every fuse byte the part has, once.
fuse_access_status fuses_read_once(device_context& device, fuse_set& fuses);
// The fuse bytes as two reads in a row agree on them, the part's signature
// read after them (the chip may have entered again on the way); empty when
// they count, else why not.
std::string fuses_read_in_step(device_context& device, fuse_set& fuses);

// True when the chip in the socket is the run's part, or --force goes on;
// else the chip line and the reason, `left` saying what was not done.
bool socket_holds_part(device_context& device, const char* left);

// Safe mode on the plan's fuse bytes against those the chip holds, which
// `before` takes. A plan it refuses, or fuses that cannot be read, end the
// command before anything is written ("Error: fuse write refused", status
// 1; false when a session goes on); --force-fuses writes a refused value
// all the same, saying so.
[[nodiscard]] bool fuse_plan_judge(device_context& device, const fuse_plan& plan, fuse_set& before);

// The plan's bytes, low fuse first, the lock byte last, each on its line
// and read back; `fuses` (as judged) follows what the chip holds. False at
// the first that did not come out as asked, its reason told.
bool fuse_plan_write(device_context& device, const fuse_plan& plan, fuse_set& fuses);

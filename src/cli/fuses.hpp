// A part's fuse bytes and lock byte (a paged part's, or a byte part's one
// fuse byte and its lock bits): the commands that read and write them, safe
// mode, which refuses a fuse value that would lock the adapter out of the
// chip, and the watch that tells of fuses changed during a paged part's run.
#pragma once

#include "cli/fuse_rules.hpp"
#include "cli/run_context.hpp"

void fuses_command(run_context& run);
void write_fuse_command(run_context& run);
void write_lock_byte_command(run_context& run);
void no_fuses_error(run_context& run);
// The same for fuse byte `which` (FUSE_BYTE_LOCK: the lock byte) that
// another command asked for; false, as the command ends.
bool no_such_fuse_byte(device_context& device, unsigned which);
// After a read of a part's memory where its lock bits can be read: a lock
// byte that locks reading (LB1 and LB2 programmed) is told and the result
// is a failure, since what the chip answered is not its memory.
void report_read_lock(device_context& device);

// Around the command, on a paged part: the fuses as entry found them, and
// at the end any that changed without a command of this run writing them.
void fuse_watch_start(device_context& device);
void fuse_watch_end(run_context& run);
// The fuses a command wrote and read back, which the watch compares with
// from then on.
void fuse_watch_take(const fuse_set& fuses);

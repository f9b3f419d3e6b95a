// The device layer's context: the part a run programs and what the layer
// keeps for it while it works the chip (the instruction's frame, its waits,
// who is told of a block's progress, how entry goes, what the last poll and
// the chip's extended address came to), and the link's context below it.
// The run builds one and hands it to every device operation.
#pragma once

#include <cstdint>

#include "device/parts.hpp"
#include "link/link_context.hpp"
#include "link/spi.hpp"
#include "link/time_base.hpp"

// The fixed waits the chip is given after a write (of memory or lock bits)
// and after Chip Erase, which grow as the chip's supply voltage falls.
struct device_waits_record {
    ticks after_write;
    ticks after_erase;
    ticks after_page;  // after Write Program Memory Page; a byte part's after_write
    ticks after_fuse;  // after a fuse byte or the lock byte; a byte part's after_write
};

// A wait that covers `us` microseconds the chip needs: a wait of N ticks
// may last only a little more than N - 1, so one tick more than the count.
constexpr ticks device_wait_covering(uint32_t us) { return ticks_for_us(us) + 1; }

// The waits of a chip at 5 V.
constexpr device_waits_record DEVICE_WAITS_AT_5V = {device_wait_covering(4000), TICKS_10MS,
                                                    device_wait_covering(4000), device_wait_covering(4000)};

enum block_kind { BLOCK_READ, BLOCK_WRITE };
struct device_context;

// Told how a block operation advances: before each byte with the count done
// so far, then once with done == total when the block ends, whether every
// byte was done or it stopped at a failure, with the context it works in.
// Null: nobody is told.
using block_progress_fn = void (*)(const device_context& device, block_kind kind, unsigned done,
                                   unsigned total);

// How a run enters programming mode and ends it. SEQUENCE_FIXED is the
// AT90S1200's commands' own: lines raised 100 ms, RESET low 100 ms,
// Programming Enable, 20 ms; at the end a 200 ms RESET pulse, a paged part's
// retries a 4 ms pulse and 100 ms. SEQUENCE_DATASHEET is the serial
// programming algorithm of the datasheets: SCK low, a RESET pulse the chip's
// clock sees, 20 ms with RESET low, Programming Enable; at the end RESET
// released.
enum entry_sequence { SEQUENCE_FIXED, SEQUENCE_DATASHEET };

// The chip's extended address byte before it is first given one.
constexpr int EXTENDED_UNKNOWN = -1;

struct device_context {
    const part_row* part = &default_part();
    // The port, the lines and the transfer the instructions go by.
    link_context link;
    // The instruction on its way: the four bytes out and the chip's back.
    isp_frame_record frame = {};
    // A chip at 5 V's, until device_waits_for_supply sets the part's.
    device_waits_record waits = DEVICE_WAITS_AT_5V;
    block_progress_fn progress = nullptr;
    entry_sequence sequence = SEQUENCE_FIXED;
    // The last wait was a poll that reached its bound with the chip still
    // busy; the transfer then failed.
    bool still_busy = false;
    // The extended address byte the chip was last given since it entered
    // programming mode.
    int chip_extended = EXTENDED_UNKNOWN;
};

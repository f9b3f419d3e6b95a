// Probing a chip without changing it: a quick entry into programming mode,
// signature reads whose don't-care bytes are ones, the search for the
// shortest SCK wait at which the chip keeps step, and the check of the
// chip's echo over a run of such reads.
#pragma once

#include <array>
#include <cstdint>

#include "device/device_context.hpp"
#include "link/spi.hpp"

// The bytes a probe sends where the instruction table leaves them free. A
// chip that lost or gained bits frames the probe's bit stream anywhere; with
// ones there, no eight bits of the stream (Programming Enable AC 53 FF FF,
// Read Signature Byte 30 FF FC+i FF) spell the first byte of a write or an
// erase (40, 48, C0, AC 8x), so nothing the chip decodes changes it.
constexpr uint8_t PROBE_FILL = 0xFF;
constexpr uint8_t PROBE_INDEX_FILL = 0xFC;
constexpr unsigned PROBE_SIGNATURE_BYTES = 3;

// The longest wait the search tries, in microseconds: more than four periods
// of a 16 kHz clock, the slowest these chips are run from.
constexpr uint32_t PROBE_SLOWEST_US = 512;

using probe_signature = std::array<uint8_t, PROBE_SIGNATURE_BYTES>;

// What MISO showed over one entry and signature read.
struct probe_answer {
    probe_signature signature;
    bool miso_high_only;  // every bit read high: nothing drives MISO
    bool miso_low_only;   // every bit read low: something holds it down
};

// The waits of every bit at least `us` microseconds, and no more.
void probe_set_delay(device_context& device, uint32_t us);

// RESET pulsed high, then low for the chip's 20 ms, Programming Enable and
// the three signature bytes at the present delay. 0, or 1 when SCK did not
// read back.
[[nodiscard]] int probe_read(device_context& device, probe_answer& answer);

// What the search found.
enum clock_result {
    CLOCK_FOUND,     // `delay_us` is the least wait that read `expected` three times running
    CLOCK_UNSTEADY,  // even the longest wait did not read it three times running
    CLOCK_SILENT,    // SCK stopped reading back
};

// The least wait in whole microseconds, 0 to PROBE_SLOWEST_US, at which the
// signature reads `expected` three times in a row: the wait doubled from 1
// until one reads right, then the interval halved. The delay is left at the
// last wait tried.
clock_result probe_clock(device_context& device, const probe_signature& expected, uint32_t& delay_us);

// The link check: `count` signature reads in a row, each read's echo (the
// previous byte sent comes back one byte later) and its data compared with
// what a chip in step answers.
struct link_result {
    unsigned reads;          // reads made
    bool all_right;          // every read came back as a chip in step answers it
    unsigned first_bad;      // else the index of the first read that did not
    isp_frame_record frame;  // that read's bytes out and back
    bool data_wrong_after;   // a later read's data byte was wrong too: the framing shifted
    bool silent;             // SCK stopped reading back
};
link_result probe_link(device_context& device, const probe_signature& expected, unsigned count);

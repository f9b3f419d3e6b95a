// The percentage is drawn after the cursor and stepped back over with
// backspaces, so the announcement on the same line stays as it is and the
// result word lands right after it once the percentage is wiped.
#include "cli/progress.hpp"

#include <cstdint>
#include <cstdio>

#include "cli/options.hpp"
#include "device/memory.hpp"
#include "link/time_base.hpp"

namespace {

// One 32-bit instruction costs about 13 port accesses a bit, some 500 ticks.
constexpr uint64_t TRANSFER_TICKS = 500;
constexpr uint64_t HALF_SECOND_TICKS = 596590;

bool wanted = false;  // standard error is a terminal
bool showing = false;
unsigned shown_percent = 0;

// Estimated from the byte count alone: reading the clock would add port
// accesses, and the wires must see the same run with progress on or off.
bool worth_showing(const device_context& device, block_kind kind, unsigned total)
{
    const uint64_t per_byte = TRANSFER_TICKS + (kind == BLOCK_WRITE ? device.waits.after_write : 0);
    return per_byte * total > HALF_SECOND_TICKS;
}

void draw(unsigned percent)
{
    std::fprintf(stderr, "%3u%%\b\b\b\b", percent);
    shown_percent = percent;
}

void report(const device_context& device, block_kind kind, unsigned done, unsigned total)
{
    if (done >= total) {
        if (showing)
            std::fputs("    \b\b\b\b", stderr);
        showing = false;
        return;
    }
    if (done == 0) {
        showing = worth_showing(device, kind, total);
        if (showing)
            draw(0);
        return;
    }
    const unsigned percent = static_cast<unsigned>(uint64_t{done} * 100 / total);
    if (showing && percent != shown_percent)
        draw(percent);
}

}  // namespace

void progress_enable(bool on) { wanted = on; }

// --quiet shows nothing while a run goes on.
block_progress_fn progress_reporter() { return wanted && !shared_options.quiet ? report : nullptr; }

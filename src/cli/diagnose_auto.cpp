// The search for the chip's clock that --sck-delay auto runs before a
// command: diagnose's clock check without its lines, its delay twice over
// for a margin, and one line on stderr saying what it found.
#include <cstdint>
#include <string>

#include "cli/diagnose.hpp"
#include "cli/reason.hpp"
#include "device/parts.hpp"
#include "device/probe.hpp"

// The search starts from no delay: a part's signature read there is the
// one to keep step with. Only where none reads does a read at the longest
// wait give the signature the search is for.
void sck_delay_auto(device_context& device)
{
    probe_set_delay(device, 0);
    probe_answer answer{};
    if (probe_read(device, answer) != 0)
        return;
    if (part_by_signature(answer.signature) == nullptr) {
        probe_set_delay(device, PROBE_SLOWEST_US);
        if (probe_read(device, answer) != 0)
            return;
    }
    uint32_t least = PROBE_SLOWEST_US;
    const bool answers = !answer.miso_high_only && !answer.miso_low_only;
    const bool found_it = answers && probe_clock(device, answer.signature, least) == CLOCK_FOUND;
    const uint32_t use = found_it ? 2 * least : PROBE_SLOWEST_US;
    probe_set_delay(device, use);
    if (found_it)
        report_reason("--sck-delay auto: the signature reads right from " + std::to_string(least) +
                      " us on; running at --sck-delay " + std::to_string(use));
    else
        report_reason("--sck-delay auto: " +
                      std::string(answers ? "the signature does not read steadily"
                                          : "no chip answers") +
                      " (" + program_name() + " diagnose tells why); running at --sck-delay " +
                      std::to_string(use));
}

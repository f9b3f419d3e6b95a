// Each cable is tried as a run would drive it: its entry levels, then the
// probe; the chip in a socket wired otherwise sees noise on a few pins and
// no instruction it could carry out.
#include "cli/cable_search.hpp"

#include "device/probe.hpp"
#include "link/cable_lines.hpp"
#include "link/cables.hpp"

namespace {

bool chip_answers(device_context& device)
{
    probe_answer answer{};
    return probe_read(device, answer) == 0 && !answer.miso_high_only && !answer.miso_low_only;
}

// How sure an answer makes us of `row`: its loopbacks answer too (2), it has
// none (1), they stay silent (0): a cable whose loopbacks are missing is
// another with the same four lines.
int certainty(device_context& device, const cable_row& row)
{
    if (row.loops[0].out == 0)
        return 1;
    return cable_loops_answer(device.link) == 0 ? 2 : 0;
}

}  // namespace

std::string cable_pin_text(const cable_line& line) { return "pin " + std::to_string(line.pin); }

const char* control_pin_signal(unsigned pin)
{
    switch (pin) {
    case 1: return "Strobe";
    case 14: return "Auto Feed";
    case 16: return "Init";
    case 17: return "Select In";
    default: return "";
    }
}

std::string cable_option_text(const cable_row& row)
{
    if (&row == &default_cable())
        return "";
    if (cable_named(row.name) == &row)
        return std::string(" --cable ") + row.name;
    return std::string(" --cable-file ") + row.name;
}

const cable_row* cable_that_answers(device_context& device)
{
    const cable_row& run_cable = cable_in_use();
    probe_set_delay(device, PROBE_SLOWEST_US);
    const cable_row* found = nullptr;
    int found_certainty = -1;
    for (const cable_row& row : cable_table()) {
        if (&row == &run_cable)
            continue;
        cable_use(row);
        if (!chip_answers(device))
            continue;
        const int sure = certainty(device, row);
        if (sure > found_certainty) {
            found = &row;
            found_certainty = sure;
        }
    }
    cable_use(run_cable);
    lines_entry(device.link, false);
    return found;
}

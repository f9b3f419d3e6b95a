// The fuse commands: `fuses` reads a part's fuse bytes, lock byte and
// calibration bytes (a byte part's one fuse byte and its lock bits with
// their bits named); fl, fh and fx write a fuse byte (fl a byte part's) and
// lb a paged part's lock byte through the write plan; the watch tells of
// fuses that changed during a run without a command writing them.
#include "cli/fuses.hpp"

#include <array>
#include <cstdio>
#include <string>

#include "cli/command_table.hpp"
#include "cli/fuse_plan.hpp"
#include "cli/outcome.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "device/chip_ops.hpp"
#include "device/fuse_access.hpp"
#include "device/parts.hpp"
#include "link/cable_lines.hpp"
#include "link/cables.hpp"

namespace {

const char* const FUSE_LABELS[PART_MAX_FUSE_BYTES] = {"Low fuse     ", "High fuse    ", "Extended fuse"};
const char* const BYTE_FUSE_LABEL = "Fuse byte    ";
// A byte part's lock byte's bits, as fuse_access gives them.
const char* const BYTE_LOCK_NAMES = "- - - - - LB2 LB1 -";

fuse_set watched{};
bool watching = false;

void list_paged_fuses(const part_fuses& layout, const fuse_set& fuses, uint8_t lock)
{
    for (unsigned i = 0; i < layout.fuse_bytes; ++i)
        report_text("\t%s : %s\n", FUSE_LABELS[i], fuse_hex(fuses[i]).c_str());
    report_text("\tLock byte     : %s\n", fuse_hex(lock).c_str());
}

// Each byte with its bits' names, bit 7 first.
void list_byte_fuses(const part_fuses& layout, uint8_t fuse, uint8_t lock)
{
    report_text("\t%s : %s  %s\n", BYTE_FUSE_LABEL, fuse_hex(fuse).c_str(), layout.bit_names);
    report_text("\tLock byte     : %s  %s\n", fuse_hex(lock).c_str(), BYTE_LOCK_NAMES);
}

void list_calibration(std::span<const uint8_t> calibration)
{
    if (calibration.empty())
        return;
    report_text("\tCalibration   :");
    for (const uint8_t byte : calibration)
        report_text(" %s", fuse_hex(byte).c_str());
    report_text("\n");
}

// What the part lacks of fuse byte `which` (FUSE_BYTE_NONE: any, the
// part has none; FUSE_BYTE_LOCK: the lock byte), a byte part's one fuse
// byte named.
std::string missing_byte(device_context& device, unsigned which)
{
    const bool one_byte = part_fuse_layout(*device.part).fuse_bytes != 0 && device.part->paging == nullptr;
    if (which == FUSE_BYTE_NONE)
        return "fuse bytes and no lock byte";
    if (which == FUSE_BYTE_LOCK)
        return one_byte ? "lock byte to write and one fuse byte, which fl alone writes (lw and lr program its "
                          "lock bits)"
                        : "fuse bytes and no lock byte";
    return std::string(FUSE_NAMES[which]) + (one_byte ? " fuse byte (fl writes its one)" : " fuse byte");
}

}  // namespace

void no_fuses_error(run_context& run) { no_such_fuse_byte(run.device, run.request.fuse); }

bool no_such_fuse_byte(device_context& device, unsigned which)
{
    report_fatal("\n\tError: no such fuse byte\n");
    report_reason(std::string("the ") + device.part->title + " has no " + missing_byte(device, which));
    command_end(1);
    return false;
}

void report_read_lock(device_context& device)
{
    uint8_t lock = 0xFF;
    const uint8_t reads = part_fuse_layout(*device.part).read_lock;
    if (reads == 0 || read_lock_byte(device, lock) != FUSE_ACCESS_OK || (lock & reads) != 0)
        return;
    note_result(RESULT_FAILED);
    report_reason("the lock byte reads " + fuse_hex(lock) +
                  ": LB1 and LB2 programmed lock reading, so the chip's answers are not its memory "
                  "(Chip Erase unlocks it, erasing it)");
}

void fuses_command(run_context& run)
{
    device_context& device = run.device;
    std::array<uint8_t, ISP_SIGNATURE_BYTES> signature{};
    const int rc = read_signature(device, signature);
    step_begin({"fuses"}, "\n\tRead fuses ... ");
    fuse_set fuses{};
    uint8_t lock = 0;
    std::array<uint8_t, 4> calibration{};
    const part_fuses layout = part_fuse_layout(*device.part);
    fuse_access_status status = rc == 0 ? fuses_read_once(device, fuses) : FUSE_ACCESS_NO_CLOCK;
    if (status == FUSE_ACCESS_OK)
        status = read_lock_byte(device, lock);
    for (unsigned i = 0; i < layout.calibration_bytes && status == FUSE_ACCESS_OK; ++i)
        status = read_calibration(device, i, calibration[i]);
    if (status != FUSE_ACCESS_OK) {
        result_line(1);
        note_result(RESULT_FAILED);
        report_transfer_failure(device);
        return;
    }
    for (unsigned i = 0; i < layout.fuse_bytes; ++i)
        step_number(FUSE_NAMES[i], fuses[i]);
    step_number("lock", lock);
    step_bytes("calibration", std::span(calibration).first(layout.calibration_bytes));
    result_line(0);
    if (layout.bit_names != nullptr)
        list_byte_fuses(layout, fuses[FUSE_LOW], lock);
    else
        list_paged_fuses(layout, fuses, lock);
    list_calibration(std::span(calibration).first(layout.calibration_bytes));
    if (part_signature_is(*device.part, signature))
        return;
    note_result(RESULT_FAILED);
    report_reason(foreign_signature(device, signature) + "; the bytes above are read as the " +
                  device.part->title + "'s");
}

void write_fuse_command(run_context& run)
{
    device_context& device = run.device;
    if (!socket_holds_part(device, "no fuse was written"))
        return;
    fuse_plan plan;
    plan.fuses[run.request.fuse] = run.request.value;
    plan.given[run.request.fuse] = true;
    if (fuse_plan_judge(device, plan, watched))
        fuse_plan_write(device, plan, watched);
}

void write_lock_byte_command(run_context& run)
{
    device_context& device = run.device;
    if (!socket_holds_part(device, "the lock byte was not written"))
        return;
    fuse_plan plan;
    plan.lock = run.request.value;
    plan.lock_given = true;
    fuse_plan_write(device, plan, watched);
}

// Read twice, so that noise on one read is not told as a change at the end.
// MOSI goes back low, as Programming Enable left it, so that a run that
// ends on its words leaves the lines at rest as every other run does.
void fuse_watch_start(device_context& device)
{
    if (device.part->paging == nullptr)
        return;
    fuse_set again{};
    watching = fuses_read_once(device, watched) == FUSE_ACCESS_OK &&
               fuses_read_once(device, again) == FUSE_ACCESS_OK &&
               (again == watched || fuses_read_in_step(device, watched).empty());
    line_set(device.link, cable_in_use().mosi, false);
}

void fuse_watch_take(const fuse_set& fuses) { watched = fuses; }

// Chip Erase leaves RESET high: nothing more is sent in that run. A change
// is read again before it is told: noise on one read is no change.
void fuse_watch_end(run_context& run)
{
    device_context& device = run.device;
    fuse_set now{};
    if (!watching || run.request.code == CMD_ERASE_CHIP || fuses_read_once(device, now) != FUSE_ACCESS_OK)
        return;
    if (now != watched && !fuses_read_in_step(device, now).empty())
        return;
    for (unsigned i = 0; i < part_fuse_layout(*device.part).fuse_bytes; ++i) {
        if (now[i] == watched[i])
            continue;
        note_result(RESULT_FAILED);
        report_reason(std::string("the ") + FUSE_NAMES[i] + " fuse byte changed during the run: " +
                      fuse_hex(watched[i]) + " at entry, " + fuse_hex(now[i]) + " at the end");
    }
}

// Safe mode refuses, unless --force-fuses, a fuse value that leaves SPIEN
// unprogrammed, programs RSTDISBL or DWEN (each takes serial programming
// away: only a high-voltage programmer gets the chip back) or changes
// CKSEL (a clock source the board may not have stops the chip). A fuse
// write is read back; SPIEN is not written over the serial interface, so
// its bit is left out of the comparison and told apart.
#include "cli/fuses.hpp"

#include <array>
#include <cstdio>
#include <string>

#include "cli/command_table.hpp"
#include "cli/options.hpp"
#include "cli/outcome.hpp"
#include "cli/reason.hpp"
#include "device/chip_ops.hpp"
#include "device/parts.hpp"
#include "device/programming.hpp"
#include "pc/text.hpp"

namespace {

using fuse_set = std::array<uint8_t, PART_MAX_FUSE_BYTES>;

const char* const FUSE_NAMES[PART_MAX_FUSE_BYTES] = {"low", "high", "extended"};
const char* const FUSE_WORDS[PART_MAX_FUSE_BYTES] = {"fl", "fh", "fx"};
const char* const FUSE_LABELS[PART_MAX_FUSE_BYTES] = {"Low fuse     ", "High fuse    ", "Extended fuse"};

fuse_set watched{};
bool watching = false;

const part_paging& paging() { return *device_part->paging; }

std::string hex_byte(unsigned value) { return "0x" + hex_text(value, 2); }

int read_all(fuse_set& fuses)
{
    for (unsigned i = 0; i < paging().fuse_bytes; ++i)
        if (read_fuse(i, fuses[i]) != 0)
            return 1;
    return 0;
}

uint8_t bit_mask(const fuse_bit& fuse, unsigned byte)
{
    if (!fuse.present() || fuse.byte != byte)
        return 0;
    return static_cast<uint8_t>(1u << fuse.bit);
}

bool programmed(const fuse_set& fuses, const fuse_bit& fuse)
{
    return fuse.present() && (fuses[fuse.byte] & bit_mask(fuse, fuse.byte)) == 0;
}

// Why safe mode refuses the fuses `after`, the chip's being `before`;
// empty when it does not.
std::string refusal(const fuse_set& before, const fuse_set& after)
{
    const part_paging& p = paging();
    if (!programmed(after, p.spien))
        return "SPIEN unprogrammed switches serial programming off";
    if (programmed(after, p.rstdisbl) && !programmed(before, p.rstdisbl))
        return "RSTDISBL programmed makes RESET a port pin: serial programming can no longer be entered";
    if (programmed(after, p.dwen) && !programmed(before, p.dwen))
        return "DWEN programmed gives RESET to debugWIRE: serial programming can no longer be entered";
    const unsigned was = before[FUSE_LOW] & p.cksel_mask;
    const unsigned now = after[FUSE_LOW] & p.cksel_mask;
    if (was != now)
        return "CKSEL " + hex_byte(now) + " selects another clock source than the chip runs on (CKSEL " +
               hex_byte(was) + "): without that clock the chip stops";
    return "";
}

// The run goes on only for a value safe mode lets through or --force-fuses.
void safe_mode(const char* word, const fuse_set& before, const fuse_set& after)
{
    const std::string why = refusal(before, after);
    if (why.empty())
        return;
    const std::string text = std::string(word) + " " + hex_byte(after[cmd_request.fuse]) + ": " + why;
    if (front_options.force_fuses) {
        report_reason(text + "; written as --force-fuses asks");
        return;
    }
    std::printf("\n\tError: fuse write refused\n");
    report_reason(text + "; --force-fuses writes it all the same");
    leave_programming();
    run_exit(1);
}

// Read back after the write: every bit but SPIEN as written.
void compare_fuse(unsigned which, uint8_t written, uint8_t read)
{
    const uint8_t spien = bit_mask(paging().spien, which);
    const bool same = ((written ^ read) & ~spien) == 0;
    result_line(same ? 0 : 1);
    if (!same) {
        note_result(RESULT_FAILED);
        report_reason(std::string("the ") + FUSE_NAMES[which] + " fuse byte reads back " + hex_byte(read) +
                      " after " + hex_byte(written) + " was written");
    } else if (((written ^ read) & spien) != 0) {
        report_reason("SPIEN stays as it was: it cannot be changed over the serial interface");
    }
}

}  // namespace

void no_fuses_error()
{
    std::printf("\n\tError: no such fuse byte\n");
    const std::string what = cmd_request.fuse == FUSE_BYTE_NONE
                                 ? "fuse bytes and no lock byte"
                                 : std::string(FUSE_NAMES[cmd_request.fuse]) + " fuse byte";
    report_reason(std::string("the ") + device_part->title + " has no " + what);
    run_exit(1);
}

void fuses_command()
{
    std::printf("\n\tRead fuses ... ");
    fuse_set fuses{};
    uint8_t lock = 0;
    std::array<uint8_t, 4> calibration{};
    int status = read_all(fuses);
    if (status == 0)
        status = read_lock_byte(lock);
    for (unsigned i = 0; i < paging().calibration_bytes && status == 0; ++i)
        status = read_calibration(i, calibration[i]);
    chip_result(status);
    if (status != 0)
        return;
    for (unsigned i = 0; i < paging().fuse_bytes; ++i)
        std::printf("\t%s : %s\n", FUSE_LABELS[i], hex_byte(fuses[i]).c_str());
    std::printf("\tLock byte     : %s\n\tCalibration   :", hex_byte(lock).c_str());
    for (unsigned i = 0; i < paging().calibration_bytes; ++i)
        std::printf(" %s", hex_byte(calibration[i]).c_str());
    std::printf("\n");
}

void write_fuse_command()
{
    const unsigned which = cmd_request.fuse;
    fuse_set before{};
    if (read_all(before) != 0) {
        std::printf("\n\tRead fuses ... ");
        chip_result(1);
        return;
    }
    fuse_set after = before;
    after[which] = cmd_request.value;
    safe_mode(FUSE_WORDS[which], before, after);
    std::printf("\n\tWrite %s fuse %s ... ", FUSE_NAMES[which], hex_byte(cmd_request.value).c_str());
    uint8_t read = 0;
    const int status = write_fuse(which, cmd_request.value);
    if (status != 0 || read_fuse(which, read) != 0) {
        chip_result(1);
        return;
    }
    compare_fuse(which, cmd_request.value, read);
    watched[which] = read;
}

// Lock bits are only ever programmed: each bit written 0 must read 0.
void write_lock_byte_command()
{
    std::printf("\n\tWrite lock byte %s ... ", hex_byte(cmd_request.value).c_str());
    uint8_t read = 0;
    if (write_lock_byte(cmd_request.value) != 0 || read_lock_byte(read) != 0) {
        chip_result(1);
        return;
    }
    const bool kept = (read & static_cast<uint8_t>(~cmd_request.value)) == 0;
    result_line(kept ? 0 : 1);
    if (!kept) {
        note_result(RESULT_FAILED);
        report_reason("the lock byte reads back " + hex_byte(read) + " after " + hex_byte(cmd_request.value) +
                      " was written");
    }
}

void fuse_watch_start()
{
    watching = device_part->paging != nullptr && read_all(watched) == 0;
}

// Chip Erase leaves RESET high: nothing more is sent in that run.
void fuse_watch_end()
{
    fuse_set now{};
    if (!watching || cmd_request.code == CMD_ERASE_CHIP || read_all(now) != 0)
        return;
    for (unsigned i = 0; i < paging().fuse_bytes; ++i) {
        if (now[i] == watched[i])
            continue;
        note_result(RESULT_FAILED);
        report_reason(std::string("the ") + FUSE_NAMES[i] + " fuse byte changed during the run: " +
                      hex_byte(watched[i]) + " at entry, " + hex_byte(now[i]) + " at the end");
    }
}

// The port's address in a reason is the selected port's data register.
#include "cli/outcome.hpp"

#include <cstdio>
#include <cstdlib>

#include "cli/options.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "device/chip_ops.hpp"
#include "device/instructions.hpp"
#include "image/held_runs.hpp"
#include "link/port_lines.hpp"
#include "link/time_base.hpp"
#include "device/parts.hpp"
#include "pc/text.hpp"

namespace {

// Gathers what a command's steps find into one result, words their failures for the report, and
// ends the command or the whole process. Steps pass findings to note_result as they go, and
// run_result gives the sum. In a session, command_end only stores a status, and
// session_command_status collects and clears it. These values are shared by the whole process, so
// a session has to collect after one command before it starts the next.
int result = 0;
bool session = false;
int ended = 0;  // a session's command that ended itself, its status

}  // namespace

// The first finding stays unless a failure replaces it: 3 then 4 leaves 3, a later 1 makes it 1,
// and nothing after that changes it.
void note_result(int found)
{
    if (found != 0 && (result == 0 || found == RESULT_FAILED))
        result = found;
}

int run_result() { return result; }

const char* result_word(int status) { return status == 0 ? "Ok." : "Error."; }

// Ends the open step, so values for its JSON line have to be added before this call.
void result_line(int status) { step_end(status, "%s\n", result_word(status)); }

void report_sck_silent(const device_context& device, const char* why)
{
    report_reason("SCK did not read back high on the port at 0x" + hex_text(device.link.port.data_addr, 4) +
                  ": " + why);
}

// A poll that reached its bound failed with the chip still busy, not the
// adapter.
void report_transfer_failure(const device_context& device)
{
    if (device.still_busy)
        report_reason("the chip still answered busy to Poll RDY/BSY at the end of the datasheet's wait");
    else
        report_sck_silent(device, "the adapter stopped answering");
}

// `chip` is indexed by address, not from adr0, so it must reach past the last held byte in the
// window. `first` is left untouched when nothing differs; callers go by the count.
unsigned count_differences(const image_map& map, std::span<const uint8_t> chip, uint32_t adr0,
                           uint32_t num, unsigned& first)
{
    unsigned count = 0;
    for (const held_run& run : held_runs(map, adr0, num))
        for (unsigned a = run.start; a < unsigned{run.start} + run.length; ++a)
            if (chip[a] != map.bytes[a] && count++ == 0)
                first = a;
    return count;
}

void step_differences(const image_map& map, std::span<const uint8_t> chip, uint32_t adr0, uint32_t num)
{
    unsigned first = 0;
    const unsigned count = count_differences(map, chip, adr0, num, first);
    step_number("differences", count);
    // Without a difference `first` is still its initial 0, which would name a byte that matches.
    if (count == 0)
        return;
    step_number("first", first);
    step_number("chip", chip[first]);
    step_number("expected", map.bytes[first]);
}

// Every held byte was read, so the differences cost no further instruction.
void report_differences(const image_map& map, std::span<const uint8_t> chip, uint32_t adr0,
                        uint32_t num)
{
    unsigned first = 0;
    const unsigned count = count_differences(map, chip, adr0, num, first);
    if (count != 0)
        report_reason(std::to_string(count) + (count == 1 ? " byte differs" : " bytes differ") +
                      ", the first at 0x" + hex_text(first, 4) + ": chip 0x" +
                      hex_text(chip[first], 2) + ", file 0x" + hex_text(map.bytes[first], 2));
}

void load_failure(image_status status, const char* file_name, const std::string& reason)
{
    report_fatal("\n\tError: can't %s file \"%s\"\n", status == IMAGE_CANT_OPEN ? "open" : "read", file_name);
    // A reason that names the file itself says so at its start.
    report_reason(status == IMAGE_NOT_AS_NAMED ? reason : std::string(file_name) + ": " + reason);
}

std::string signature_text(std::span<const uint8_t> signature)
{
    return bytes_text(signature.first(PART_SIGNATURE_BYTES));
}

std::string signature_cause(std::span<const uint8_t> signature)
{
    // The patterns below are compared as text, so they depend on the exact form bytes_text gives:
    // upper-case hex pairs with single spaces.
    const std::string read = signature_text(signature);
    if (read == "FF FF FF")
        return "no chip answers (no adapter or an empty socket, the chip has no power or no clock, "
               "or its clock is too slow for the SCK timing: see --sck-delay)";
    if (read == "00 00 00")
        return "MISO is held low";
    // A read-locked chip echoes each instruction's address byte, the index.
    if (read == "00 01 02")
        return "the chip is read-locked (erase unlocks it)";
    return {};
}

std::string foreign_signature(device_context& device, std::span<const uint8_t> signature)
{
    const std::string text = "the signature " + signature_text(signature) + " is not the " +
                             device.part->title + "'s (" + bytes_text(device.part->signature) + ")";
    // A known cause goes before the part table, since such bytes are no chip's own signature.
    if (const std::string cause = signature_cause(signature); !cause.empty())
        return text + ": " + cause;
    if (const part_row* other = part_by_signature(signature))
        return text + ": an " + other->title + " (--part " + other->name + ")";
    return text + ": another part";
}

void chip_line(std::span<const uint8_t> signature, int rc, int status)
{
    // A caller that opened the step before reading, as the program command does, keeps it;
    // otherwise one is opened here.
    if (!step_open())
        step_begin({"signature"});
    step_string("signature", signature_text(signature));
    if (const part_row* part = part_by_signature(signature))
        step_string("part", part->name);
    step_number("rc", rc);
    // `rc` and `status` are separate: a signature read without error but refused prints "rc=00,
    // Error.".
    step_end(status, "\n\tChip  : %s, rc=%.2x, %s\n", signature_text(signature).c_str(),
             static_cast<unsigned>(rc), result_word(status));
}

void chip_result(device_context& device, int status)
{
    result_line(status);
    if (status != 0) {
        note_result(RESULT_FAILED);
        report_transfer_failure(device);
    }
}

// told() ends a run from anywhere, before its context is built among them,
// so it keeps its own view of --strict.
namespace {
bool strict_told = false;
}  // namespace

int told(int status)
{
    report_end(status);
    // The flush brings out errors still hidden in the buffer; ferror catches an earlier failed
    // write that a later flush would not show.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return status;
    report_reason("standard output could not be written: the report of the run is incomplete");
    return strict_told ? RESULT_FAILED : status;
}

void told_strict(bool strict) { strict_told = strict; }

void session_begin() { session = true; }

bool in_session() { return session; }

void command_end(int status)
{
    // Outside a session run_exit does not return, so the store below is reached in a session only.
    if (!session)
        run_exit(status);
    ended = status;
}

int session_command_status()
{
    // A nonzero status from command_end wins over the noted result: 2 with a noted 3 gives 2. A 0
    // there leaves the result to decide.
    const int status = ended != 0 ? ended : result;
    ended = 0;
    result = 0;
    return status;
}

void run_exit(int status)
{
    tb_remove();
    // told runs before std::exit because its flush can still change the status; the one exit does
    // itself comes too late for that.
    std::exit(told(status));
}

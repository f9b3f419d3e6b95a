// Safe mode judges by the part in the socket, whose signature must be the
// run's part's, and by fuse bytes read alike: a value read wrong would be
// judged wrong. Each write is followed by a RESET pulse and entry again,
// then read back: a clock edge lost in the write leaves the chip an edge
// short, and the next instruction's first edge would complete the write
// misframed. Lost edges only ever put the chip behind, so a write cannot be
// carried out before its own last edge. The read-back is compared within
// the bits the part has; SPIEN, where a serial write cannot change it, is
// left out and told apart.
#include "cli/fuse_plan.hpp"

#include <cstdio>
#include <string>

#include "cli/options.hpp"
#include "cli/outcome.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "device/chip_ops.hpp"
#include "device/programming.hpp"

namespace {

const char* const OUT_OF_STEP_TEXT = "the chip's echo was not what was sent: a lost SCK edge put it out of "
                                     "step, or noise on MISO";

// A lost edge puts the chip's framing a bit behind until a RESET pulse: its
// echo is right again eight bits later, but every answer after is shifted.
constexpr unsigned READ_ATTEMPTS = 3;

bool signature_follows(device_context& device)
{
    std::array<uint8_t, ISP_SIGNATURE_BYTES> signature{};
    return read_signature(device, signature) == 0 && part_signature_is(*device.part, signature);
}

const char* const UNRELIABLE_TEXT = "reads that agree, and then the part's signature, were not to be had: "
                                    "the link is unreliable";

// Kept as the text it points to, not copied into a string each time round:
// g++ 12 warns falsely of an overread where that copy is inlined.
std::string read_in_step(device_context& device, fuse_access_status (*read)(device_context&, fuse_set&),
                         fuse_set& bytes)
{
    const char* why = UNRELIABLE_TEXT;
    for (unsigned attempt = 0; attempt < READ_ATTEMPTS; ++attempt) {
        if (attempt != 0 && reenter_programming(device) != ENTRY_OK)
            return std::string(why).append(", and the chip does not enter programming mode again");
        fuse_set again{};
        fuse_access_status status = read(device, bytes);
        if (status == FUSE_ACCESS_OK)
            status = read(device, again);
        if (status == FUSE_ACCESS_NO_CLOCK)
            return "SCK did not read back high: the adapter stopped answering";
        if (status == FUSE_ACCESS_OK && bytes == again && signature_follows(device))
            return "";
        why = status == FUSE_ACCESS_OK ? UNRELIABLE_TEXT : OUT_OF_STEP_TEXT;
    }
    return why;
}

fuse_access_status read_lock_into(device_context& device, fuse_set& bytes)
{
    return read_lock_byte(device, bytes[0]);
}

// The write is refused before anything is sent for it; the command ends,
// and a run of one command with it, the chip released.
bool refuse(device_context& device, const std::string& text)
{
    report_fatal("\n\tError: fuse write refused\n");
    report_reason(text);
    if (!in_session())
        leave_programming(device);
    command_end(1);
    return false;
}

void access_failure(device_context& device, fuse_access_status status)
{
    result_line(1);
    note_result(RESULT_FAILED);
    if (status == FUSE_ACCESS_OUT_OF_STEP)
        report_reason(OUT_OF_STEP_TEXT);
    else
        report_transfer_failure(device);
}

void read_back_failure(const std::string& why)
{
    result_line(1);
    note_result(RESULT_FAILED);
    report_reason("the write cannot be read back: " + why);
}

// Entry again, so that the chip's framing starts afresh. False, with the
// result line and the reason, when it fails.
bool entered_again(device_context& device, fuse_access_status sent)
{
    if (sent == FUSE_ACCESS_NO_CLOCK) {
        access_failure(device, sent);
        return false;
    }
    const entry_status entry = reenter_programming(device);
    if (entry == ENTRY_OK)
        return true;
    result_line(1);
    note_result(RESULT_FAILED);
    report_reason(entry == ENTRY_NO_ECHO
                      ? "after the write the chip does not enter programming mode again: it does not echo "
                        "Programming Enable (its fuses may shut the serial interface, or give it a clock too "
                        "slow for this SCK: see --sck-delay)"
                      : "after the write SCK did not read back high: the adapter stopped answering");
    return false;
}

// What a write that did not come out as asked left, when it was stopped
// before its last edge.
std::string stopped_text(fuse_access_status sent)
{
    return sent == FUSE_ACCESS_OUT_OF_STEP
               ? std::string("the write was stopped before its last clock edge: ") + OUT_OF_STEP_TEXT + "; "
               : std::string();
}

// The fuses read back after the write of `asked` (the chip's being `before`
// and `asked` only in byte `which`), within the bits the part has.
bool compare_fuses(device_context& device, unsigned which, const fuse_set& before, const fuse_set& asked,
                   const fuse_set& now, fuse_access_status sent)
{
    bool as_asked = true;
    bool as_before = true;
    const part_fuses layout = part_fuse_layout(*device.part);
    for (unsigned i = 0; i < layout.fuse_bytes; ++i) {
        as_asked = as_asked && ((asked[i] ^ now[i]) & fuse_compared_bits(*device.part, i)) == 0;
        as_before = as_before && ((before[i] ^ now[i]) & fuse_compared_bits(*device.part, i)) == 0;
    }
    result_line(as_asked ? 0 : 1);
    if (as_asked) {
        if (!layout.spien_written && ((asked[which] ^ now[which]) & fuse_mask(layout.spien, which)) != 0)
            report_reason("SPIEN stays as it was: it cannot be changed over the serial interface");
        return true;
    }
    note_result(RESULT_FAILED);
    std::string text = stopped_text(sent) + "the " + FUSE_NAMES[which] + " fuse byte reads back " +
                       fuse_hex(now[which]) + " after " + fuse_hex(asked[which]) + " was written";
    if (!as_before)
        text += "; the chip now holds " + fuses_text(*device.part, now) + " (" +
                fuses_text(*device.part, before) + " before) and still enters programming mode";
    report_reason(text);
    return false;
}

bool write_one_fuse(device_context& device, unsigned which, uint8_t value, fuse_set& fuses)
{
    step_begin({"fuse-write"}, "\n\tWrite %s fuse %s ... ", FUSE_NAMES[which], fuse_hex(value).c_str());
    step_string("fuse", FUSE_NAMES[which]);
    step_number("value", value);
    const fuse_access_status sent = write_fuse(device, which, value);
    if (!entered_again(device, sent))
        return false;
    fuse_set now{};
    if (const std::string why = read_in_step(device, fuses_read_once, now); !why.empty()) {
        read_back_failure(why);
        return false;
    }
    fuse_set asked = fuses;
    asked[which] = value;
    const bool same = compare_fuses(device, which, fuses, asked, now, sent);
    fuses = now;
    return same;
}

// Lock bits are only ever programmed: each bit the part has that was
// written 0 must read 0.
bool write_lock(device_context& device, uint8_t value)
{
    step_begin({"lock-byte-write"}, "\n\tWrite lock byte %s ... ", fuse_hex(value).c_str());
    step_number("value", value);
    const fuse_access_status sent = write_lock_byte(device, value);
    if (!entered_again(device, sent))
        return false;
    fuse_set lock{};
    if (const std::string why = read_in_step(device, read_lock_into, lock); !why.empty()) {
        read_back_failure(why);
        return false;
    }
    const uint8_t unprogrammed =
        static_cast<uint8_t>(lock[0] & ~value & part_fuse_layout(*device.part).lock_bits);
    result_line(unprogrammed == 0 ? 0 : 1);
    if (unprogrammed == 0)
        return true;
    note_result(RESULT_FAILED);
    report_reason(stopped_text(sent) + "the lock byte reads back " + fuse_hex(lock[0]) + " after " +
                  fuse_hex(value) + " was written");
    return false;
}

// The words of a refused value: the fuse command's, as the user would
// write that byte alone.
std::string value_words(unsigned byte, const fuse_set& after)
{
    return std::string(FUSE_WORDS[byte]) + " " + fuse_hex(after[byte]);
}

}  // namespace

fuse_access_status fuses_read_once(device_context& device, fuse_set& fuses)
{
    for (unsigned i = 0; i < part_fuse_layout(*device.part).fuse_bytes; ++i)
        if (const fuse_access_status status = read_fuse(device, i, fuses[i]); status != FUSE_ACCESS_OK)
            return status;
    return FUSE_ACCESS_OK;
}

std::string fuses_read_in_step(device_context& device, fuse_set& fuses)
{
    return read_in_step(device, fuses_read_once, fuses);
}

bool socket_holds_part(device_context& device, const char* left)
{
    std::array<uint8_t, ISP_SIGNATURE_BYTES> read{};
    const int rc = read_signature(device, read);
    if (rc == 0 && part_signature_is(*device.part, read))
        return true;
    chip_line(read, rc, 1);
    note_result(RESULT_FAILED);
    if (rc != 0) {
        report_transfer_failure(device);
        return false;
    }
    report_reason(foreign_signature(device, read) + (shared_options.force ? "; going on as --force asks"
                                                                 : std::string("; ") + left + " (--force goes on)"));
    return shared_options.force;
}

bool fuse_plan_judge(device_context& device, const fuse_plan& plan, fuse_set& before)
{
    if (const std::string why = fuses_read_in_step(device, before); !why.empty())
        return refuse(device,
                      "safe mode cannot judge fuses it cannot read: " + why + "; nothing was written");
    fuse_set after = before;
    for (unsigned i = 0; i < PART_MAX_FUSE_BYTES; ++i)
        if (plan.given[i])
            after[i] = plan.fuses[i];
    const fuse_refusal refusal = safe_mode_refusal(*device.part, before, after);
    if (refusal.why.empty())
        return true;
    const std::string text = value_words(refusal.byte, after) + ": " + refusal.why;
    if (!shared_options.force_fuses)
        return refuse(device, text + "; --force-fuses writes it all the same");
    report_reason(text + "; written as --force-fuses asks");
    return true;
}

bool fuse_plan_write(device_context& device, const fuse_plan& plan, fuse_set& fuses)
{
    for (unsigned i = 0; i < PART_MAX_FUSE_BYTES; ++i)
        if (plan.given[i] && !write_one_fuse(device, i, plan.fuses[i], fuses))
            return false;
    return !plan.lock_given || write_lock(device, plan.lock);
}

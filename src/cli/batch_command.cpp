// The socket is watched through the signature: FF FF FF (MISO floating) or
// 00 00 00 (held low) is an empty socket. A chip's log line and the counter
// are written before the loop waits again, so a Ctrl-C while it waits (the
// run ends at once, as on any signal) leaves them agreeing.
#include "cli/batch_command.hpp"

#include <algorithm>
#include <cinttypes>
#include <optional>
#include <string>

#include "cli/batch_lights.hpp"
#include "cli/batch_log.hpp"
#include "cli/batch_options.hpp"
#include "cli/command_table.hpp"
#include "cli/outcome.hpp"
#include "cli/program_command.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "device/chip_ops.hpp"
#include "device/memory.hpp"
#include "device/parts.hpp"
#include "device/programming.hpp"
#include "image/sha256.hpp"
#include "link/port_lines.hpp"
#include "link/time_base.hpp"

namespace {

// Between two looks at the socket, on top of the entry's own 20 ms: a look
// about every 220 ms, quick beside a hand at the socket.
constexpr ticks POLL_PAUSE = TICKS_200MS;

struct batch_state {
    const batch_options_record* options = nullptr;  // the run's
    std::string flash_sha256;
    std::string eeprom_sha256;
    std::string counter;  // the counter file; empty: none is kept
    uint64_t next_serial = 0;
    uint64_t good = 0;
    unsigned chips = 0;
    bool any_failed = false;
};

bool socket_empty(std::span<const uint8_t> signature)
{
    const auto all = [&](uint8_t value) {
        return std::all_of(signature.begin(), signature.end(), [&](uint8_t b) { return b == value; });
    };
    return all(0xFF) || all(0x00);
}

// The signature as the socket gives it now; a failed read counts as empty.
bool chip_present(device_context& device, uint8_t (&signature)[ISP_SIGNATURE_BYTES])
{
    return read_signature(device, signature) == 0 && !socket_empty({signature, PART_SIGNATURE_BYTES});
}

// A newly placed chip comes out of reset into programming mode at the next
// look: each look is an entry and a signature read.
void wait_for_chip(device_context& device, uint8_t (&signature)[ISP_SIGNATURE_BYTES], bool first)
{
    if (first && chip_present(device, signature))
        return;
    do {
        tb_wait(POLL_PAUSE);
        (void)enter_programming(device);
    } while (!chip_present(device, signature));
}

void wait_for_removal(device_context& device)
{
    uint8_t signature[ISP_SIGNATURE_BYTES] = {};
    while (chip_present(device, signature))
        tb_wait(POLL_PAUSE);
}

chip_memory serial_memory(device_context& device, const serial_spec& spec)
{
    return part_memory(*device.part, spec.eeprom ? MEMORY_EEPROM : MEMORY_FLASH);
}

// Written, then read back whole: the chip's own answer is the verify.
bool write_serial(device_context& device, const serial_spec& spec, uint64_t number)
{
    const std::vector<uint8_t> bytes = serial_bytes(spec, number);
    std::vector<uint8_t> read_back(bytes.size());
    const uint8_t region = serial_memory(device, spec).region;
    step_begin({"serial", region_word(region), nullptr, spec.address, spec.bytes},
               "\n\tSerial %" PRIu64 ": adr0=%u, num=%u ... ", number, static_cast<unsigned>(spec.address),
               spec.bytes);
    step_number("serial", static_cast<long>(number));
    if (write_block(device, bytes, spec.address, region) != 0 ||
        verify_block(device, bytes, read_back, spec.address, region) == BLOCK_READ_FAILED) {
        chip_result(device, 1);
        return false;
    }
    const bool same = read_back == bytes;
    result_line(same ? 0 : 1);
    if (!same) {
        note_result(RESULT_FAILED);
        report_reason("the serial number did not read back as written");
    }
    return same;
}

// The chip in work's number, for its step after the images: before the
// lock byte, which may forbid writing.
struct chip_serial_record {
    uint64_t number = 0;
    bool tried = false;  // written, or had a try at
    const std::string* counter = nullptr;  // empty: none is kept
    int lock = -1;       // the log's lock, held from the number's read to the chip's records
    bool lost = false;   // the counter could not be read: the batch stops
};
chip_serial_record chip_serial;

// Read afresh under the log's lock: another run that shares the log (the
// batch's other ports) may have used numbers since.
bool take_number(const batch_options_record& options)
{
    if (chip_serial.counter->empty())
        return true;
    std::string error;
    if (batch_log_lock(options.log, chip_serial.lock, error) &&
        batch_counter_read(*chip_serial.counter, options.serial.start, chip_serial.number, error))
        return true;
    chip_serial.lost = true;
    report_reason(error + "; the batch stops");
    return false;
}

bool serial_step(run_context& run)
{
    if (!run.batch.serial.given)
        return true;
    if (!take_number(run.batch))
        return false;
    chip_serial.tried = true;
    return write_serial(run.device, run.batch.serial, chip_serial.number);
}

// Why the batch cannot start, empty when it can.
std::string setup_problem(device_context& device, const cmd_request_record& request, batch_state& state)
{
    const serial_spec& spec = state.options->serial;
    if (spec.given && spec.address + spec.bytes > serial_memory(device, spec).size)
        return "--serial: " + std::to_string(spec.bytes) + " bytes at " + std::to_string(spec.address) +
               " go beyond the " + (spec.eeprom ? "EEPROM" : "flash") + "'s " +
               std::to_string(serial_memory(device, spec).size) + " bytes";
    if (!sha256_file(request.file_name, state.flash_sha256))
        return std::string(request.file_name) + ": it cannot be read";
    if (request.optional_file_name != nullptr &&
        !sha256_file(request.optional_file_name, state.eeprom_sha256))
        return std::string(request.optional_file_name) + ": it cannot be read";
    state.next_serial = spec.start;
    if (!spec.given || state.options->log.empty())
        return {};
    state.counter = batch_counter_path(state.options->log);
    std::string error;
    return batch_counter_read(state.counter, spec.start, state.next_serial, error) ? std::string() : error;
}

// The chip's line on the terminal, after its steps.
void tell_chip(const batch_state& state, const std::optional<uint64_t>& serial, bool passed,
               const report_failure& failure)
{
    step_begin({"batch-chip"}, "\n\tChip %u: ", state.chips);
    step_number("chip_number", state.chips);
    if (passed && serial)
        step_end(0, "PASS, serial %" PRIu64 "\n", *serial);
    else if (passed)
        step_end(0, "PASS\n");
    else
        step_end(1, "FAIL%s%s\n", failure.step.empty() ? "" : " at ", failure.step.c_str());
    (void)report_failure_take();
}

// The chip's log line, and the counter when the chip used its number;
// false, told, when either cannot be kept.
bool keep_records(const batch_state& state, const batch_record& record, bool counted)
{
    std::string error;
    const std::string& log = state.options->log;
    if (!log.empty() && !batch_log_append(log, record, error)) {
        report_reason(error + "; the batch stops");
        return false;
    }
    if (counted && !state.counter.empty() && !batch_counter_write(state.counter, state.next_serial, error)) {
        report_reason(error + "; the batch stops");
        return false;
    }
    return true;
}

// False when the records cannot be kept: the batch stops there. The lights
// show the result once the records hold it. Only a chip that got all of
// program's steps holds its fuse bytes and lock byte; the serial number
// goes in before them.
bool one_chip(run_context& run, batch_state& state, std::span<const uint8_t> signature)
{
    device_context& device = run.device;
    ++state.chips;
    batch_lights_show(device.link, LIGHTS_DARK);
    const timestamp start = tb_now();
    (void)report_failure_take();
    chip_serial = {state.next_serial, false, &state.counter};
    const int programmed = program_chip(run, serial_step);
    state.next_serial = chip_serial.number;
    const int status = std::max(programmed, session_command_status());
    const fuse_plan written = status == 0 ? program_fuse_plan() : fuse_plan{};
    const std::optional<uint64_t> serial =
        chip_serial.tried ? std::optional<uint64_t>(chip_serial.number) : std::nullopt;
    const bool passed = status == 0;
    const bool used = serial && (passed || state.options->serial_burn);
    const report_failure failure = report_failure_take();
    tell_chip(state, passed ? serial : std::nullopt, passed, failure);
    const batch_record record = {state.chips, device.link.port.data_addr, device.part->name,
                                 signature_text(signature), state.flash_sha256, state.eeprom_sha256,
                                 used ? serial : std::nullopt, written, passed, failure.step, failure.reason,
                                 static_cast<double>(tb_now() - start) / TICKS_PER_SECOND};
    state.any_failed = state.any_failed || !passed;
    state.good += passed ? 1 : 0;
    if (used)
        state.next_serial += state.options->serial.step;
    const bool kept = keep_records(state, record, used) && !chip_serial.lost;
    batch_log_unlock(chip_serial.lock);
    batch_lights_show(device.link, passed && kept ? LIGHT_PASS : LIGHT_FAIL);
    return kept;
}

}  // namespace

void batch_command(run_context& run)
{
    device_context& device = run.device;
    batch_state state;
    state.options = &run.batch;
    if (const std::string problem = setup_problem(device, run.request, state); !problem.empty()) {
        report_reason(problem + "; no chip was touched");
        command_end(RESULT_FAILED);
        return;
    }
    session_begin();
    batch_lights_begin(device.link);
    for (bool first = true;; first = false) {
        uint8_t signature[ISP_SIGNATURE_BYTES] = {};
        if (!first)
            wait_for_removal(device);
        wait_for_chip(device, signature, first);
        if (!one_chip(run, state, {signature, PART_SIGNATURE_BYTES})) {
            state.any_failed = true;
            break;
        }
        if (run.batch.count != 0 && state.good == run.batch.count)
            break;
    }
    note_result(state.any_failed ? RESULT_FAILED : 0);
}

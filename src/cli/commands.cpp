// One handler per command and a row per command code naming it; the memory
// and the window come from the request, as its command row gave them.
#include "cli/commands.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <string>

#include "cli/batch_command.hpp"
#include "cli/chip_commands.hpp"
#include "cli/command_table.hpp"
#include "cli/fuses.hpp"
#include "cli/options.hpp"
#include "cli/outcome.hpp"
#include "cli/program_command.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "cli/session.hpp"
#include "cli/stdio_files.hpp"
#include "cli/terminal.hpp"
#include "cli/word_notes.hpp"
#include "device/chip_ops.hpp"
#include "device/memory.hpp"
#include "device/parts.hpp"
#include "image/held_runs.hpp"
#include "image/image.hpp"
#include "pc/text.hpp"

namespace {

// As long as the part's largest memory each once allocated.
std::span<uint8_t> data_buf;
std::span<uint8_t> verify_buf;
// The file of wf, we, vf and ve, by address, and what it held for the other
// memory, left out.
image_map file_map;
std::string file_note;
std::string window_note;  // the file holds bytes, none in the window

void report_file(const cmd_request_record& request, const std::string& reason)
{
    report_reason(std::string(request.file_name) + ": " + reason);
}

// After the command's result, as every reason is.
void report_file_note(const cmd_request_record& request)
{
    for (const std::string* note : {&file_note, &window_note})
        if (!note->empty())
            report_file(request, *note);
}

std::vector<held_run> request_runs(const cmd_request_record& request)
{
    return held_runs(file_map, request.adr0, request.num);
}

// The load step of the write and verify commands, the request's window
// narrowed to the file's bytes; a file that cannot be used ends the command
// before any instruction is sent for it. False then.
bool load_file(device_context& device, cmd_request_record& request)
{
    const char* name = request.file_name;
    window_note.clear();
    step_begin({"load", region_word(request.memory.region), name}, "\n\tLoad data from file \"%s\" ... ",
               name);
    const image_request asked = {
        {part_memory(*device.part, MEMORY_FLASH).size, part_memory(*device.part, MEMORY_EEPROM).size},
        request.memory.region == REGION_EEPROM ? IMAGE_EEPROM : IMAGE_FLASH,
        request.adr0,
        request.num,
        device.part->architecture,
        shared_options.force,
        part_fuse_bytes(*device.part),
        device.part->paging != nullptr,
    };
    std::string reason;
    const std::string path = stdio_input(name, reason);
    const image_status status =
        path.empty() ? IMAGE_CANT_OPEN : image_load(path.c_str(), asked, file_map, reason, file_note);
    if (status != IMAGE_OK) {
        load_failure(status, name, reason);
        command_end(1);
        return false;
    }
    // A file with addresses keeps them: adr0 moves no byte into the window.
    const uint32_t window = request.adr0;
    const uint32_t span = request.num;
    const bool holds_any = std::find(std::begin(file_map.held), std::end(file_map.held), true) !=
                           std::end(file_map.held);
    narrow_to_held(file_map, request.adr0, request.num);
    if (holds_any && request.num == 0)
        window_note = "none of its bytes lies in the window adr0=" + std::to_string(window) +
                      ", num=" + std::to_string(span) +
                      ": its own addresses count, and nothing was sent for it";
    return true;
}

// Gaps between the file's bytes are left as the chip holds them.
int write_held(device_context& device, const cmd_request_record& request)
{
    for (const held_run& run : request_runs(request)) {
        const int status = write_block(device, {file_map.bytes.data() + run.start, run.length}, run.start,
                                       request.memory.region);
        if (status != 0)
            return status;
    }
    return 0;
}

void write_command(run_context& run)
{
    device_context& device = run.device;
    cmd_request_record& request = run.request;
    if (!load_file(device, request))
        return;
    step_end(0, "Ok.");
    step_begin({"write", region_word(request.memory.region), request.file_name, request.adr0, request.num},
               "\n\tData write: adr0=%d, num=%d ... ", request.adr0, request.num);
    chip_result(device, write_held(device, request));
    report_file_note(request);
}

// As verify_block over the held bytes: BLOCK_DIFFER when any differ, else
// BLOCK_DATA when any is not 0xFF; BLOCK_READ_FAILED at once when a read
// fails.
block_status verify_held(device_context& device, const cmd_request_record& request)
{
    block_status result = BLOCK_BLANK;
    for (const held_run& run : request_runs(request)) {
        const block_status r = verify_block(device, {file_map.bytes.data() + run.start, run.length},
                                            verify_buf.subspan(run.start, run.length), run.start,
                                            request.memory.region);
        if (r == BLOCK_READ_FAILED)
            return r;
        result = std::max(result, r);
    }
    return result;
}

void verify_command(run_context& run)
{
    device_context& device = run.device;
    cmd_request_record& request = run.request;
    if (!load_file(device, request))
        return;
    step_end(0, "Ok.");
    step_begin({"verify", region_word(request.memory.region), request.file_name, request.adr0, request.num},
               "\n\tData verify: adr0=%d, num=%d ... ", request.adr0, request.num);
    const block_status r = verify_held(device, request);
    if (r != BLOCK_READ_FAILED)
        step_differences(file_map, verify_buf, request.adr0, request.num);
    result_line(r <= BLOCK_DATA ? 0 : 1);
    if (r == BLOCK_READ_FAILED) {
        note_result(RESULT_FAILED);
        report_transfer_failure(device);
    }
    if (r == BLOCK_DIFFER) {
        note_result(RESULT_DIFFERENT);
        report_differences(file_map, verify_buf, request.adr0, request.num);
    }
    report_file_note(request);
}

// A failed read is the result: the output file is then left alone.
void read_command(run_context& run)
{
    device_context& device = run.device;
    const cmd_request_record& request = run.request;
    step_begin({"read", region_word(request.memory.region), nullptr, request.adr0, request.num},
               "\n\tData read: adr0=%d, num=%d ... ", request.adr0, request.num);
    const block_status r = read_block(device, data_buf.first(request.num), request.adr0,
                                      request.memory.region);
    if (r == BLOCK_READ_FAILED) {
        chip_result(device, r);
        return;
    }
    step_flag("blank", r == BLOCK_BLANK);
    step_end(0, "Ok%s", r == BLOCK_BLANK ? ", Empty." : ".");
    step_begin({"save", region_word(request.memory.region), request.file_name, request.adr0, request.num},
               "\n\tSave data to file \"%s\" ... ", request.file_name);
    std::string reason;
    const int status =
        image_save(data_buf.first(request.num), request.adr0, stdio_output(request.file_name), reason);
    result_line(status);
    if (status != 0) {
        note_result(RESULT_FAILED);
        report_file(request, reason + "; the data read is not saved");
    }
    report_read_lock(device);
}

// The chip line. True when the run's part answered; else the reason is told.
bool signature_line(device_context& device)
{
    step_begin({"signature"});
    const int rc = read_signature(device, data_buf.first<ISP_SIGNATURE_BYTES>());
    chip_line(data_buf, rc, rc);
    if (rc != 0) {
        note_result(RESULT_FAILED);
        report_transfer_failure(device);
        return false;
    }
    if (part_signature_is(*device.part, data_buf))
        return true;
    report_reason(foreign_signature(device, data_buf));
    return false;
}

void signature_command(run_context& run)
{
    device_context& device = run.device;
    if (!signature_line(device))
        note_result(RESULT_FAILED);
}

// A blank check of a socket where the run's part does not answer is no
// blank check.
void check_command(run_context& run)
{
    device_context& device = run.device;
    const bool chip = signature_line(device);
    step_begin({"check"}, "\n\tCheck memory ... ");
    const block_status flash =
        read_block(device, data_buf.first(part_memory(*device.part, MEMORY_FLASH).size), 0, REGION_FLASH);
    step_more("Flash: %s", flash == 0 && chip ? "Ok, " : "Error, ");
    const block_status eeprom =
        read_block(device, data_buf.first(part_memory(*device.part, MEMORY_EEPROM).size), 0, REGION_EEPROM);
    step_flag("flash_blank", flash == BLOCK_BLANK);
    step_flag("eeprom_blank", eeprom == BLOCK_BLANK);
    step_end(flash == 0 && eeprom == 0 && chip ? 0 : 1, "EEPROM: %s\n", eeprom == 0 && chip ? "Ok." : "Error.");
    if (flash == BLOCK_READ_FAILED || eeprom == BLOCK_READ_FAILED) {
        note_result(RESULT_FAILED);
        report_transfer_failure(device);
    }
    if (!chip || flash == BLOCK_DATA || eeprom == BLOCK_DATA)
        note_result(RESULT_NOT_BLANK);
}

void range_error(run_context&)
{
    report_fatal("\n\tError: <adr0> not fit to range\n");
    command_end(1);
}

// The reason follows on stderr; a command whose status is its result ends
// with every usage error's 2.
void syntax_error(const cmd_request_record& request)
{
    report_fatal("\n\tError: command syntax\n");
    if (const std::string reason = syntax_reason(request); !reason.empty())
        report_reason(reason);
    command_end(request.result_status ? RESULT_USAGE : 1);
}

struct command_action {
    cmd_code code;
    void (*perform)(run_context& run);
};

const command_action actions[] = {
    {CMD_ERASE_CHIP, erase_chip_command},
    {CMD_WRITE_FLASH, write_command},
    {CMD_WRITE_EEPROM, write_command},
    {CMD_READ_FLASH, read_command},
    {CMD_READ_EEPROM, read_command},
    {CMD_VERIFY_FLASH, verify_command},
    {CMD_VERIFY_EEPROM, verify_command},
    {CMD_LOCK_WRITE, lock_write_command},
    {CMD_LOCK_READ_WRITE, lock_read_write_command},
    {CMD_SIGNATURE, signature_command},
    {CMD_CHECK, check_command},
    {CMD_RESET, reset_command},
    {CMD_ERASE_EF, erase_memory_command},
    {CMD_ERASE_EEPROM, erase_memory_command},
    {CMD_PROGRAM, program_command},
    {CMD_RUN, script_command},
    {CMD_TERMINAL, terminal_command},
    {CMD_BATCH, batch_command},
    {CMD_RANGE_ERROR, range_error},
    {CMD_FUSES, fuses_command},
    {CMD_WRITE_FUSE, write_fuse_command},
    {CMD_WRITE_LOCK_BYTE, write_lock_byte_command},
    {CMD_NO_FUSES, no_fuses_error},
};

}  // namespace

void open_output(const cmd_request_record& request)
{
    if (request.code != CMD_READ_FLASH && request.code != CMD_READ_EEPROM)
        return;
    std::string reason;
    if (image_save_open(stdio_output(request.file_name), reason) == 0)
        return;
    report_fatal("\n\tError: can't write file \"%s\"\n", request.file_name);
    report_file(request, reason);
    std::exit(told(RESULT_FAILED));
}

// Buffers start cleared, so no line ever shows memory that was not read.
// They are sized by the part the run programs, known by then.
void allocate_buffers(device_context& device)
{
    const uint32_t size =
        std::max({part_memory(*device.part, MEMORY_FLASH).size, part_memory(*device.part, MEMORY_EEPROM).size,
                  uint32_t{ISP_SIGNATURE_BYTES}});
    auto* const data = static_cast<uint8_t*>(std::calloc(size, 1));
    auto* const verify = static_cast<uint8_t*>(std::calloc(size, 1));
    if (data == nullptr || verify == nullptr) {
        report_fatal("\n\tError: memory allocation\n");
        run_exit(1);
    }
    data_buf = {data, size};
    verify_buf = {verify, size};
}

void perform_command(run_context& run)
{
    const auto* const action =
        std::find_if(std::begin(actions), std::end(actions),
                     [&run](const command_action& a) { return a.code == run.request.code; });
    if (action == std::end(actions)) {
        syntax_error(run.request);
        return;
    }
    action->perform(run);
}

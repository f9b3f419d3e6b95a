// The run sequence: the port, the time base, programming mode, the buffers,
// then the command and its report, and one way out once the time base is in.
#include "cli/run.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "cli/command_table.hpp"
#include "cli/options.hpp"
#include "cli/port_select.hpp"
#include "cli/reason.hpp"
#include "device/chip_ops.hpp"
#include "device/memory.hpp"
#include "device/programming.hpp"
#include "device/waits.hpp"
#include "image/image.hpp"
#include "link/port_lines.hpp"
#include "link/spi.hpp"
#include "link/time_base.hpp"
#include "pc/pc.hpp"

static_assert(IMAGE_MAX_SIZE == FLASH_SIZE, "an image map holds the whole flash");
static_assert(ISP_SIGNATURE_BYTES <= FLASH_SIZE, "the signature is read into data_buf");

namespace {

// FLASH_SIZE bytes each once allocated.
std::span<uint8_t> data_buf;
std::span<uint8_t> verify_buf;
// The file of wf, we, vf and ve, by address.
image_map file_map;

// What --strict makes the exit status: the command's result.
constexpr int RESULT_FAILED = 1;
constexpr int RESULT_DIFFERENT = 3;
constexpr int RESULT_NOT_BLANK = 4;
int run_result = 0;

// A failed operation outweighs any finding.
void note_result(int result)
{
    if (result != 0 && (run_result == 0 || result == RESULT_FAILED))
        run_result = result;
}

[[noreturn]] void fatal_exit(int status)
{
    tb_remove();
    std::exit(status);
}

const char* result_word(int status) { return status == 0 ? "Ok." : "Error."; }

void result_line(int status) { std::printf("%s\n", result_word(status)); }

uint8_t region_of(cmd_code code)
{
    switch (code) {
    case CMD_WRITE_EEPROM:
    case CMD_READ_EEPROM:
    case CMD_VERIFY_EEPROM:
        return REGION_EEPROM;
    default:
        return REGION_FLASH;
    }
}

uint16_t region_size_of(cmd_code code)
{
    return region_of(code) == REGION_EEPROM ? EEPROM_SIZE : FLASH_SIZE;
}

std::string hex_address(unsigned address)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%.4X", address);
    return text;
}

// Every failed transfer is the clock not reading back; `why` says what that means here.
void report_sck_silent(const char* why)
{
    report_reason("SCK did not read back high on the port at " + hex_address(lpt_port.data_addr) +
                  ": " + why);
}

void report_transfer_failure() { report_sck_silent("the adapter stopped answering"); }

// The result word of an operation whose only failure is a transfer's.
void chip_result(int status)
{
    result_line(status);
    if (status != 0) {
        note_result(RESULT_FAILED);
        report_transfer_failure();
    }
}

void report_file(const std::string& reason)
{
    report_reason(std::string(cmd_request.file_name) + ": " + reason);
}

struct held_run {
    uint16_t start;
    uint16_t length;
};

// The stretches of held bytes in the request's range, in address order.
std::vector<held_run> held_runs()
{
    std::vector<held_run> runs;
    const unsigned end = unsigned{cmd_request.adr0} + cmd_request.num;
    for (unsigned a = cmd_request.adr0; a < end; ++a) {
        if (!file_map.held[a])
            continue;
        if (runs.empty() || runs.back().start + runs.back().length != a)
            runs.push_back({static_cast<uint16_t>(a), 0});
        ++runs.back().length;
    }
    return runs;
}

// The request's window narrowed to the bytes the file holds in it: adr0 the
// lowest, num up to the highest; num 0 when it holds none there.
void narrow_to_held()
{
    const std::vector<held_run> runs = held_runs();
    if (runs.empty()) {
        cmd_request.num = 0;
        return;
    }
    const unsigned end = unsigned{runs.back().start} + runs.back().length;
    cmd_request.adr0 = runs.front().start;
    cmd_request.num = static_cast<uint16_t>(end - runs.front().start);
}

// The load step of the write and verify commands; a file that cannot be
// used ends the run before any instruction is sent for it.
void load_file()
{
    const char* name = cmd_request.file_name;
    std::printf("\n\tLoad data from file \"%s\" ... ", name);
    std::string reason;
    const image_status status = image_load(name, region_size_of(cmd_request.code),
                                           cmd_request.adr0, cmd_request.num, file_map, reason);
    if (status != IMAGE_OK) {
        std::printf("\n\tError: can't %s file \"%s\"\n",
                    status == IMAGE_CANT_OPEN ? "open" : "read", name);
        report_file(reason);
        fatal_exit(1);
    }
    narrow_to_held();
}

// Gaps between the file's bytes are left as the chip holds them.
int write_held()
{
    for (const held_run& run : held_runs()) {
        const int status = write_block({file_map.bytes + run.start, run.length}, run.start,
                                       region_of(cmd_request.code));
        if (status != 0)
            return status;
    }
    return 0;
}

void write_command()
{
    load_file();
    std::printf("Ok.\n\tData write: adr0=%d, num=%d ... ", cmd_request.adr0, cmd_request.num);
    chip_result(write_held());
}

// As verify_block over the held bytes: BLOCK_DIFFER when any differ, else
// BLOCK_DATA when any is not 0xFF; BLOCK_READ_FAILED at once when a read
// fails.
block_status verify_held()
{
    block_status result = BLOCK_BLANK;
    for (const held_run& run : held_runs()) {
        const block_status r = verify_block({file_map.bytes + run.start, run.length},
                                            verify_buf.subspan(run.start, run.length), run.start,
                                            region_of(cmd_request.code));
        if (r == BLOCK_READ_FAILED)
            return r;
        result = std::max(result, r);
    }
    return result;
}

// Every held byte was read, so the differences cost no further instruction.
void report_differences()
{
    unsigned count = 0;
    unsigned first = 0;
    for (const held_run& run : held_runs())
        for (unsigned a = run.start; a < unsigned{run.start} + run.length; ++a)
            if (verify_buf[a] != file_map.bytes[a] && count++ == 0)
                first = a;
    char text[96];
    std::snprintf(text, sizeof text, "%u %s, the first at 0x%.4X: chip 0x%.2X, file 0x%.2X",
                  count, count == 1 ? "byte differs" : "bytes differ", first, verify_buf[first],
                  file_map.bytes[first]);
    report_reason(text);
}

void verify_command()
{
    load_file();
    std::printf("Ok.\n\tData verify: adr0=%d, num=%d ... ", cmd_request.adr0, cmd_request.num);
    const block_status r = verify_held();
    std::printf("%s\n", r <= BLOCK_DATA ? "Ok." : "Error.");
    if (r == BLOCK_READ_FAILED) {
        note_result(RESULT_FAILED);
        report_transfer_failure();
    }
    if (r == BLOCK_DIFFER) {
        note_result(RESULT_DIFFERENT);
        report_differences();
    }
}

// A failed read is the result: the output file is then left alone.
void read_command()
{
    std::printf("\n\tData read: adr0=%d, num=%d ... ", cmd_request.adr0, cmd_request.num);
    const block_status r = read_block(data_buf.first(cmd_request.num), cmd_request.adr0,
                                      region_of(cmd_request.code));
    if (r == BLOCK_READ_FAILED) {
        chip_result(r);
        return;
    }
    std::printf("Ok%s", r == BLOCK_BLANK ? ", Empty." : ".");
    std::printf("\n\tSave data to file \"%s\" ... ", cmd_request.file_name);
    std::string reason;
    const int status =
        image_save(data_buf.first(cmd_request.num), cmd_request.adr0, cmd_request.file_name, reason);
    result_line(status);
    if (status != 0) {
        note_result(RESULT_FAILED);
        report_file(reason);
    }
}

void signature_command()
{
    const int rc = read_signature(data_buf.first<ISP_SIGNATURE_BYTES>());
    std::printf("\n\tChip  : %.2X %.2X %.2X", data_buf[0], data_buf[1], data_buf[2]);
    std::printf(", rc=%.2x, %s\n", static_cast<unsigned>(rc), result_word(rc));
    if (rc != 0) {
        note_result(RESULT_FAILED);
        report_transfer_failure();
    }
}

void check_command()
{
    signature_command();
    std::printf("\n\tCheck memory ... ");
    const block_status flash = read_block(data_buf.first(FLASH_SIZE), 0, REGION_FLASH);
    std::printf("Flash: %s", flash == 0 ? "Ok, " : "Error, ");
    const block_status eeprom = read_block(data_buf.first(EEPROM_SIZE), 0, REGION_EEPROM);
    std::printf("EEPROM: %s\n", eeprom == 0 ? "Ok." : "Error.");
    if (flash == BLOCK_READ_FAILED || eeprom == BLOCK_READ_FAILED) {
        note_result(RESULT_FAILED);
        report_transfer_failure();
    }
    if (flash == BLOCK_DATA || eeprom == BLOCK_DATA)
        note_result(RESULT_NOT_BLANK);
}

void erase_eeprom_command()
{
    std::printf("\n\tErase EEPROM: adr0=%d, num=%d ... ", cmd_request.adr0, cmd_request.num);
    chip_result(fill_block(ERASED_BYTE, cmd_request.adr0, cmd_request.num, REGION_EEPROM));
}

void perform(cmd_code code)
{
    switch (code) {
    case CMD_ERASE_CHIP:
        std::printf("\n\tErase chip ... ");
        chip_result(chip_erase());
        break;
    case CMD_WRITE_FLASH:
    case CMD_WRITE_EEPROM:
        write_command();
        break;
    case CMD_READ_FLASH:
    case CMD_READ_EEPROM:
        read_command();
        break;
    case CMD_VERIFY_FLASH:
    case CMD_VERIFY_EEPROM:
        verify_command();
        break;
    case CMD_LOCK_WRITE:
        std::printf("\n\tLock write ... ");
        chip_result(write_lock_bits(ISP_LOCK_WRITES));
        break;
    case CMD_LOCK_READ_WRITE:
        std::printf("\n\tLock read and write ... ");
        chip_result(write_lock_bits(ISP_LOCK_READS_AND_WRITES));
        break;
    case CMD_SIGNATURE:
        signature_command();
        break;
    case CMD_CHECK:
        check_command();
        break;
    case CMD_RESET:
        std::printf("\n\tReset chip... Ok");
        break;
    case CMD_ERASE_EF:
    case CMD_ERASE_EEPROM:
        erase_eeprom_command();
        break;
    case CMD_RANGE_ERROR:
        std::printf("\n\tError: <adr0> not fit to range\n");
        fatal_exit(1);
    default:
        std::printf("\n\tError: command syntax\n");
        fatal_exit(1);
    }
}

// Buffers start cleared, so no line ever shows memory that was not read.
void allocate_buffers()
{
    auto* const data = static_cast<uint8_t*>(std::calloc(FLASH_SIZE, 1));
    auto* const verify = static_cast<uint8_t*>(std::calloc(FLASH_SIZE, 1));
    if (data == nullptr || verify == nullptr) {
        std::printf("\n\tError: memory allocation\n");
        fatal_exit(1);
    }
    data_buf = {data, FLASH_SIZE};
    verify_buf = {verify, FLASH_SIZE};
}

// Keywords and numbers are matched lower-cased, but a file is opened under
// the name as typed: on a case-sensitive file system the lower-cased name is
// another file.
void parse_words(int argc, char** argv, const std::vector<std::string>& typed)
{
    const auto first = static_cast<size_t>(command_word_index(argv));
    const std::span<char* const> words(argv, static_cast<size_t>(argc));
    if (parse_command(words.subspan(std::min(first, words.size()))) < CMD_SYNTAX_ERROR &&
        cmd_request.file_name != nullptr)
        cmd_request.file_name = typed[first + 1].c_str();
}

}  // namespace

void lpt1200_main(int argc, char** argv)
{
    reason_program(argv[0]);
    if (argc < 2) {
        print_usage(argv);
        std::exit(1);
    }
    const std::vector<std::string> typed(argv, argv + argc);
    for (int i = 1; i < argc; ++i)
        lower_case(argv[i]);
    // The port list is a result; a port that is not detected is a failure.
    if (select_port(argv[1]) == 0)
        std::exit(front_options.strict && argv[1][0] != '?' ? RESULT_FAILED : 0);
    tb_install();
    spi_defaults();
    spi_sck_delay(ticks_for_us(front_options.sck_delay_us));
    device_waits_for_supply(front_options.supply_mv);
    // From entry on, a signal holds the chip in reset.
    vector_set(INT_CTRL_BREAK, hold_in_reset);
    if (enter_programming() != 0) {
        std::printf("\n\tInit error\n");
        report_sck_silent("no adapter answered there");
        fatal_exit(1);
    }
    allocate_buffers();
    parse_words(argc, argv, typed);
    perform(cmd_request.code);
    leave_programming();
    fatal_exit(front_options.strict ? run_result : 0);
}

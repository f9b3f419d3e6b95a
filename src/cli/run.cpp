// The run sequence: the port, the time base, programming mode, the buffers,
// then the command and its report, and one way out once the time base is in.
#include "cli/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_table.hpp"
#include "cli/options.hpp"
#include "cli/port_select.hpp"
#include "device/chip_ops.hpp"
#include "device/memory.hpp"
#include "device/programming.hpp"
#include "image/image.hpp"
#include "link/spi.hpp"
#include "link/time_base.hpp"

namespace {

uint8_t* data_buf = nullptr;
uint8_t* verify_buf = nullptr;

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

// The load step of the write and verify commands; a file that cannot be
// used ends the run before any instruction is sent for it.
void load_file()
{
    const char* name = cmd_request.file_name;
    std::printf("\n\tLoad data from file \"%s\" ... ", name);
    const int status = image_load(data_buf, static_cast<int16_t>(cmd_request.num), name);
    if (status == 1) {
        std::printf("\n\tError: can't open file \"%s\"\n", name);
        fatal_exit(1);
    }
    if (status != 0) {
        std::printf("\n\tError: can't read file \"%s\"\n", name);
        fatal_exit(1);
    }
}

void write_command()
{
    load_file();
    std::printf("Ok.\n\tData write: adr0=%d, num=%d ... ", cmd_request.adr0, cmd_request.num);
    result_line(write_block(data_buf, cmd_request.adr0, cmd_request.num,
                            region_of(cmd_request.code)));
}

void verify_command()
{
    load_file();
    std::printf("Ok.\n\tData verify: adr0=%d, num=%d ... ", cmd_request.adr0, cmd_request.num);
    const int r = verify_block(data_buf, verify_buf, cmd_request.adr0, cmd_request.num,
                               region_of(cmd_request.code));
    std::printf("%s\n", r <= 1 ? "Ok." : "Error.");
}

// A failed read is the result: the output file is then left alone.
void read_command()
{
    std::printf("\n\tData read: adr0=%d, num=%d ... ", cmd_request.adr0, cmd_request.num);
    const int r = read_block(data_buf, cmd_request.adr0, cmd_request.num,
                             region_of(cmd_request.code));
    if (r == 2) {
        result_line(r);
        return;
    }
    std::printf("Ok%s", r == 0 ? ", Empty." : ".");
    std::printf("\n\tSave data to file \"%s\" ... ", cmd_request.file_name);
    result_line(image_save(data_buf, static_cast<int16_t>(cmd_request.num),
                           cmd_request.file_name));
}

void signature_command()
{
    const int rc = read_signature(data_buf);
    std::printf("\n\tChip  : %.2X %.2X %.2X", data_buf[0], data_buf[1], data_buf[2]);
    std::printf(", rc=%.2x, %s\n", static_cast<unsigned>(rc), result_word(rc));
}

void check_command()
{
    signature_command();
    std::printf("\n\tCheck memory ... ");
    const int flash = read_block(data_buf, 0, FLASH_SIZE, REGION_FLASH);
    std::printf("Flash: %s", flash == 0 ? "Ok, " : "Error, ");
    const int eeprom = read_block(data_buf, 0, EEPROM_SIZE, REGION_EEPROM);
    std::printf("EEPROM: %s\n", eeprom == 0 ? "Ok." : "Error.");
}

void erase_eeprom_command()
{
    std::printf("\n\tErase EEPROM: adr0=%d, num=%d ... ", cmd_request.adr0, cmd_request.num);
    result_line(fill_block(0xFF, cmd_request.adr0, cmd_request.num, REGION_EEPROM));
}

void perform(cmd_code code)
{
    switch (code) {
    case CMD_ERASE_CHIP:
        std::printf("\n\tErase chip ... ");
        result_line(chip_erase());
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
        result_line(write_lock_bits(ISP_LOCK_WRITES));
        break;
    case CMD_LOCK_READ_WRITE:
        std::printf("\n\tLock read and write ... ");
        result_line(write_lock_bits(ISP_LOCK_READS_AND_WRITES));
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
    data_buf = static_cast<uint8_t*>(std::calloc(FLASH_SIZE, 1));
    verify_buf = static_cast<uint8_t*>(std::calloc(FLASH_SIZE, 1));
    if (data_buf == nullptr || verify_buf == nullptr) {
        std::printf("\n\tError: memory allocation\n");
        fatal_exit(1);
    }
}

// Keywords and numbers are matched lower-cased, but a file is opened under
// the name as typed: on a case-sensitive file system the lower-cased name is
// another file.
void parse_words(int argc, char** argv, const std::vector<std::string>& typed)
{
    const int first = command_word_index(argv);
    const int count = argc > first ? argc - first : 0;
    if (parse_command(count, argv + first) < CMD_SYNTAX_ERROR && cmd_request.file_name != nullptr)
        cmd_request.file_name = typed[static_cast<size_t>(first) + 1].c_str();
}

}  // namespace

void lpt1200_main(int argc, char** argv)
{
    if (argc < 2) {
        print_usage(argv);
        std::exit(1);
    }
    const std::vector<std::string> typed(argv, argv + argc);
    for (int i = 1; i < argc; ++i)
        lower_case(argv[i]);
    if (select_port(argv[1]) == 0)
        std::exit(0);
    tb_install();
    spi_defaults();
    spi_sck_delay(ticks_for_us(front_options.sck_delay_us));
    if (enter_programming() != 0) {
        std::printf("\n\tInit error\n");
        fatal_exit(1);
    }
    allocate_buffers();
    parse_words(argc, argv, typed);
    perform(cmd_request.code);
    leave_programming();
    fatal_exit(0);
}

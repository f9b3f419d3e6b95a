// The command words are parsed before entry, so the choice is made once the
// transfer settings are, and again when --part auto has read the signature.
#include "cli/transfer_choice.hpp"

#include "cli/command_table.hpp"
#include "device/part_clocks.hpp"
#include "link/lean_transfer.hpp"

namespace {

// The rows of the original command table, and the words that name none of
// them, which still enter programming mode.
bool fixed_command(cmd_code code)
{
    switch (code) {
    case CMD_ERASE_CHIP:
    case CMD_WRITE_FLASH:
    case CMD_WRITE_EEPROM:
    case CMD_READ_FLASH:
    case CMD_READ_EEPROM:
    case CMD_VERIFY_FLASH:
    case CMD_VERIFY_EEPROM:
    case CMD_LOCK_WRITE:
    case CMD_LOCK_READ_WRITE:
    case CMD_SIGNATURE:
    case CMD_CHECK:
    case CMD_RESET:
    case CMD_ERASE_EF:
    case CMD_ERASE_EEPROM:
    case CMD_SYNTAX_ERROR:
    case CMD_RANGE_ERROR:
        return true;
    default:
        return false;
    }
}

}  // namespace

void transfer_choose(run_context& run, bool part_known)
{
    if (fixed_command(run.request.code) && (!part_known || run.device.part == &default_part()))
        spi_exact_use(run.device.link);
    else
        spi_lean_use(run.device.link, part_shipped_sck_phase_ns());
}

// Each ends its step with the chip's result, as every command does.
#include "cli/chip_commands.hpp"

#include "cli/outcome.hpp"
#include "cli/report.hpp"
#include "device/chip_ops.hpp"
#include "device/memory.hpp"

void erase_memory_command(run_context& run)
{
    device_context& device = run.device;
    const cmd_request_record& request = run.request;
    step_begin({"erase", "eeprom", nullptr, request.adr0, request.num},
               "\n\tErase EEPROM: adr0=%d, num=%d ... ", request.adr0, request.num);
    chip_result(device, fill_block(device, ERASED_BYTE, request.adr0, request.num, request.memory.region));
}

void erase_chip_command(run_context& run)
{
    device_context& device = run.device;
    step_begin({"erase"}, "\n\tErase chip ... ");
    chip_result(device, chip_erase(device));
}

void lock_write_command(run_context& run)
{
    device_context& device = run.device;
    step_begin({"lock-write"}, "\n\tLock write ... ");
    chip_result(device, write_lock_bits(device, ISP_LOCK_WRITES));
}

void lock_read_write_command(run_context& run)
{
    device_context& device = run.device;
    step_begin({"lock-read-write"}, "\n\tLock read and write ... ");
    chip_result(device, write_lock_bits(device, ISP_LOCK_READS_AND_WRITES));
}

void reset_command(run_context&)
{
    step_begin({"reset"});
    step_end(0, "\n\tReset chip... Ok");
}

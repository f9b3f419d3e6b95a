// A port may be switched from any mode to standard or PS/2, and from those
// to any other, so PS/2 is set at once and the mode found restored at once.
#include "link/port_mode.hpp"

#include "pc/adapter_driver.hpp"

namespace {

// PS/2 mode with the error and service interrupts and DMA off.
constexpr uint8_t ECR_PS2_QUIET = ECR_PS2 << 5 | 0x14;

// What the exit duty writes back, and where.
uint16_t ecr_address = 0;
uint8_t ecr_found = 0;

void restore_mode() { lines_write(ecr_address, ecr_found); }

}  // namespace

uint8_t ecr_mode_of(uint8_t ecr) { return static_cast<uint8_t>(ecr >> 5); }

const char* ecr_mode_name(uint8_t mode)
{
    static const char* const NAMES[] = {"standard", "PS/2", "FIFO",     "ECP",
                                        "EPP",      "reserved", "test", "configuration"};
    return NAMES[mode & 7];
}

port_mode_record port_mode_take(uint16_t base)
{
    port_mode_record taken = {port_table_extended(base), 0, false};
    if (!taken.extended)
        return taken;
    ecr_address = static_cast<uint16_t>(base + LPT_ECR_OFFSET);
    taken.found = lines_read(ecr_address);
    const uint8_t mode = ecr_mode_of(taken.found);
    if (mode == ECR_STANDARD || mode == ECR_PS2)
        return taken;
    taken.changed = true;
    ecr_found = taken.found;
    exit_register(restore_mode);
    lines_write(ecr_address, ECR_PS2_QUIET);
    return taken;
}

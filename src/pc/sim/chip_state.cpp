// A new chip as it leaves the factory, on a port as a booted PC leaves it.
#include "pc/sim/chip_state.hpp"

chip_state blank_chip_state(const sim_part& part)
{
    chip_state state;
    state.part = &part;
    state.flash = chip_bytes<SIM_MAX_FLASH>(part.flash_bytes);
    state.eeprom = chip_bytes<SIM_MAX_EEPROM>(part.eeprom_bytes);
    state.flash.fill(0xFF);
    state.eeprom.fill(0xFF);
    return state;
}

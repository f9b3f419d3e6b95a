// A new chip as it leaves the factory, on a port as a booted PC leaves it.
#include "pc/sim/chip_state.hpp"

chip_state blank_chip_state()
{
    chip_state state;
    state.flash.fill(0xFF);
    state.eeprom.fill(0xFF);
    return state;
}

// The batch's result on the cable's PASS and FAIL lines (LEDs to ground
// through a resistor): both dark while a chip is programmed, then one lit
// until the next chip begins.
#pragma once

#include "link/link_context.hpp"

enum batch_light { LIGHTS_DARK, LIGHT_PASS, LIGHT_FAIL };

// From now on the lines keep what they show through each entry.
void batch_lights_begin(link_context& link);
void batch_lights_show(link_context& link, batch_light light);

// What diagnose says of the cable: the pins its messages name, the option
// that names the run's cable again, and the search of the table for the
// cable on which a chip that stays silent on the run's cable answers.
#pragma once

#include <string>

#include "device/device_context.hpp"
#include "pc/cable_row.hpp"

// "pin 16".
std::string cable_pin_text(const cable_line& line);
// "Init" for pin 16: a control pin's signal name, which a port's setup
// names; "" for any other pin.
const char* control_pin_signal(unsigned pin);

// " --cable NAME" or " --cable-file FILE" for `row`; "" for the default.
std::string cable_option_text(const cable_row& row);

// The row of the table, other than the run's, on which a probe (entry with
// a RESET pulse and reads that no chip takes for a write) finds a chip that
// answers: one whose loopbacks answer before one without; nullptr when
// none does. The run's cable is in use again afterwards, its lines at their
// entry levels with RESET low, whatever the others left on them.
const cable_row* cable_that_answers(device_context& device);

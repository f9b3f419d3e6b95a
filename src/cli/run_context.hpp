// The run's context: what the words asked for, parsed once, and what the
// layers below are given to carry it out. run.cpp builds it once the words
// are parsed and passes it down by reference; nothing else holds the run's
// state.
#pragma once

#include "cli/batch_options.hpp"
#include "cli/command_table.hpp"
#include "cli/options.hpp"
#include "device/device_context.hpp"
#include "link/port_mode.hpp"

struct run_context {
    // The command a run or a script's line carries out.
    cmd_request_record request = {CMD_SYNTAX_ERROR, NO_MEMORY, nullptr, 0, 0};
    // The part in the socket and what the device layer keeps for it.
    device_context device;
    // What the platform tells a user whose port is not in its table; nullptr:
    // nothing.
    const char* port_advice = nullptr;
    // The port's mode as the run found it.
    port_mode_record port_mode = {false, 0, false};
    // The options as the start-up parsed them; a command whose status is its
    // result raises `strict`.
    shared_options_record options;
    // The batch command's options, as the start-up parsed them.
    batch_options_record batch;
};

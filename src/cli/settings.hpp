// The defaults a run takes from the environment (LPT1200_PORT, LPT1200_PART,
// LPT1200_CABLE, LPT1200_SCK_DELAY) and from the user's config file
// ($XDG_CONFIG_HOME/lpt1200/config, else ~/.config/lpt1200/config): the
// command line's options win over the environment, the environment over
// the file, and --show-config says where each came from.
#pragma once

#include <span>
#include <string>
#include <utility>

#include "cli/options.hpp"

// An option the command line gave, with its value.
using given_option = std::pair<std::string, std::string>;

// After the command line's options: the file's settings, then the
// environment's, then the command line's again, so that each wins over the
// one before, and every setting present is checked by its own option's
// rules, where it stands, into `options`. `own` are the program's own rows.
// 0, or 1 with `error`: where the setting stands (the file and its line, or
// the variable) and what is wrong, in one line.
int settings_apply(std::span<const option_row> own, std::span<const given_option> given,
                   shared_options_record& options, std::string& error);

// The port word a run takes when its own words give none (`first` is its
// first word after the options; nullptr: it has none): the setting's, or
// nullptr.
char* settings_port_word(const char* first);

// --show-config: each setting, its value and where it came from, and the
// config file's path, on stdout. `first` as for settings_port_word.
void settings_show(const char* first);

// The simulated chip's state file: a small versioned binary record, checked
// in full on load and replaced atomically on save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/sim/chip_state.hpp"

// 0: `state` holds the file's contents, or a blank chip when there is no file.
// 1: the file cannot be read or is damaged; `error` says why, `state` is untouched.
int chip_file_load(const std::string& path, chip_state& state, std::string& error);

// Checks a whole file's bytes. 0: `state` holds them. 1: `error` says what is
// damaged, `state` is untouched. Any bytes at all may be given.
int chip_file_parse(const uint8_t* data, size_t size, chip_state& state, std::string& error);

// 0: saved. 1: not saved, `error` says why; an existing file is left as it was.
int chip_file_save(const std::string& path, const chip_state& state, std::string& error);

// $XDG_STATE_HOME/lpt1200/chip, else ~/.local/state/lpt1200/chip.
std::string chip_file_default_path();

// The simulated chip's state file: a small versioned binary record, checked
// in full on load and replaced atomically on save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

#include "pc/sim/chip_state.hpp"

// As long as its version and part make it.
using chip_file_bytes = std::vector<uint8_t>;

// A chip file made by the simulator is the user's alone.
constexpr mode_t CHIP_FILE_MODE = 0600;

// 0: `state` holds the file's contents, or a blank chip when there is no file.
// 1: the file cannot be read or is damaged; `error` says why, `state` is untouched.
int chip_file_load(const std::string& path, chip_state& state, std::string& error);

// As chip_file_load, from a file already open for reading at its start; a
// missing file is then no blank chip. `path` names it in `error`.
int chip_file_read(int fd, const std::string& path, chip_state& state, std::string& error);

// The file's bytes for `state`.
chip_file_bytes chip_file_encode(const chip_state& state);

// Checks a whole file's bytes. 0: `state` holds them. 1: `error` says what is
// damaged, `state` is untouched. Any bytes at all may be given.
int chip_file_parse(std::span<const uint8_t> data, chip_state& state, std::string& error);

// 0: saved, a symbolic link followed to the file it names, an existing file's
// mode kept. 1: not saved, `error` says why; an existing file is left as it was.
int chip_file_save(const std::string& path, const chip_state& state, std::string& error);

// "cannot read chip file PATH: <what errno `err` says>" (or write) in
// `error`; 1.
int chip_file_read_error(const std::string& path, int err, std::string& error);
int chip_file_write_error(const std::string& path, int err, std::string& error);

// $XDG_STATE_HOME/lpt1200/chip, else ~/.local/state/lpt1200/chip.
std::string chip_file_default_path();

// The default place is ours to make: the folders of `path` (the default
// path) are created as far as they are missing. A path the user gave must
// exist as it is.
void chip_file_make_default_folder(const std::string& path);

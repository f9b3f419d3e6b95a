// Whole-file reads and writes for tests, fuzz targets and benchmarks: plain
// C++, no GoogleTest. A file that cannot be read reads as empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string read_text(const std::string& path);
std::vector<uint8_t> read_bytes(const std::string& path);

// Creates or truncates `path`; true when everything was written.
bool write_text(const std::string& path, const std::string& text);
bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
// As write_text, making the folders on the way to `path` first: a stand-in
// root's /proc, /sys or /dev file.
bool write_text_making_folders(const std::string& path, const std::string& text);

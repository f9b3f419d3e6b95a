// Reading the kernel's own text files (under /proc and /sys, or a stand-in
// root's), which tell what the machine has and allows.
#pragma once

#include <filesystem>
#include <string>

// The whole text of `path`; empty when it is missing or cannot be read.
std::string kernel_text(const std::filesystem::path& path);

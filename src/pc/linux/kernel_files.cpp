// A missing or unreadable file reads as empty: every caller takes that as a
// source that says nothing.
#include "pc/linux/kernel_files.hpp"

#include <fstream>
#include <sstream>

std::string kernel_text(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binary streams throughout: the bytes on disk are the bytes in memory.
#include "support/files.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> read_bytes(const std::string& path)
{
    const std::string text = read_text(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return write_text(path, std::string(bytes.begin(), bytes.end()));
}

bool write_text_making_folders(const std::string& path, const std::string& text)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return write_text(path, text);
}

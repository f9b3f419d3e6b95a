// The example comes from the source tree's examples folder, so the figures
// are those of the file a user programs.
#include "program_images.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr unsigned FLASH_BYTES = 1024;

bool write_file(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<char> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

bool program_images_write(const std::string& dir)
{
    const std::string examples = LPT1200_EXAMPLES_PATH;
    std::error_code error;
    std::filesystem::copy_file(examples + "/blink.hex", dir + "/blink.hex",
                               std::filesystem::copy_options::overwrite_existing, error);
    std::vector<char> padded = read_file(examples + "/blink.bin");
    if (error || padded.empty())
        return false;
    padded.resize(FLASH_BYTES, static_cast<char>(0xFF));
    // A fixed linear congruential sequence, its bytes folded below 0xFF.
    std::vector<char> random(FLASH_BYTES);
    uint32_t state = 12345;
    for (char& byte : random) {
        state = state * 1103515245 + 12345;
        byte = static_cast<char>((state >> 16) % 0xFF);
    }
    return write_file(dir + "/blink-1k.bin", padded) && write_file(dir + "/random-1k.bin", random);
}

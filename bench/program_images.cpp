// The example comes from the source tree's examples folder, so the figures
// are those of the file a user programs.
#include "program_images.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr unsigned FLASH_BYTES = 1024;
constexpr unsigned MEGA_FLASH_BYTES = 32768;
constexpr unsigned MEGA_EEPROM_BYTES = 1024;
constexpr unsigned BLINK_BYTES = 32;

constexpr uint32_t MHZ = 1000000;
// The AT90S1200's SCK phases (more than 1 and 4 clocks), t_WD_PROG and
// t_WD_ERASE at 5 V; the paged parts' (more than 2 clocks each below
// 12 MHz), the ATmega328P's and ATtiny85's t_WD_FLASH, t_WD_EEPROM and
// t_WD_ERASE, and their pages (64 and 32 words, 4-byte EEPROM pages).
constexpr program_shape AT90S1200 = {4 * MHZ, 1, 4, true, 8000, {}, {}};
constexpr program_shape PAGED = {1 * MHZ, 2, 2, false, 9000, {}, {}};
constexpr uint64_t WRITE_US = 4000;
constexpr uint64_t FLASH_PAGE_US = 4500;
constexpr uint64_t EEPROM_PAGE_US = 3600;
constexpr unsigned MEGA_PAGE_BYTES = 128;
constexpr unsigned EEPROM_PAGE_BYTES = 4;

program_shape with(program_shape shape, program_memory flash, program_memory eeprom = {})
{
    shape.flash = flash;
    shape.eeprom = eeprom;
    return shape;
}

program_shape at_clock(program_shape shape, uint32_t clock_hz)
{
    shape.clock_hz = clock_hz;
    return shape;
}

const program_memory MEGA_FLASH = {MEGA_FLASH_BYTES, MEGA_FLASH_BYTES / MEGA_PAGE_BYTES, MEGA_FLASH_BYTES,
                                   FLASH_PAGE_US};
const program_memory BLINK_PAGE = {BLINK_BYTES, 1, BLINK_BYTES, FLASH_PAGE_US};

program_shape with_no_erase(program_shape shape)
{
    shape.erase = false;
    return shape;
}

std::vector<char> random_bytes(unsigned size)
{
    // A fixed linear congruential sequence, its bytes folded below 0xFF.
    std::vector<char> random(size);
    uint32_t state = 12345;
    for (char& byte : random) {
        state = state * 1103515245 + 12345;
        byte = static_cast<char>((state >> 16) % 0xFF);
    }
    return random;
}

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

const program_bench_run PROGRAM_BLINK = {"program blink.hex", {"program", "blink.hex"},
                                         with(AT90S1200, {BLINK_BYTES, 0, BLINK_BYTES, WRITE_US})};
const program_bench_run PROGRAM_PADDED = {"program blink 1 KiB", {"program", "blink-1k.bin"},
                                          with(AT90S1200, {BLINK_BYTES, 0, FLASH_BYTES, WRITE_US})};
const program_bench_run PROGRAM_RANDOM = {"program random 1 KiB", {"program", "random-1k.bin"},
                                          with(AT90S1200, {FLASH_BYTES, 0, FLASH_BYTES, WRITE_US})};
const program_bench_run PROGRAM_MEGA_1MHZ = {"m328p 32 KiB, 1 MHz", {"program", "random-32k.bin"},
                                             with(PAGED, MEGA_FLASH)};
const program_bench_run PROGRAM_MEGA_8MHZ = {"m328p 32 KiB, 8 MHz", {"program", "random-32k.bin"},
                                             with(at_clock(PAGED, 8 * MHZ), MEGA_FLASH)};
const program_bench_run PROGRAM_TINY_BLINK = {"t85 blink.hex", {"program", "blink.hex"}, with(PAGED, BLINK_PAGE)};
const program_bench_run PROGRAM_MEGA_EEPROM = {
    "m328p EEPROM 1 KiB",
    {"program", "blink.hex", "random-eeprom-1k.bin"},
    with(PAGED, BLINK_PAGE,
         {MEGA_EEPROM_BYTES, MEGA_EEPROM_BYTES / EEPROM_PAGE_BYTES, MEGA_EEPROM_BYTES, EEPROM_PAGE_US})};

const program_bench_run MEGA_WF = {"m328p wf 32 KiB", {"wf", "random-32k.bin"},
                                   with_no_erase(with(PAGED, {MEGA_FLASH_BYTES, MEGA_FLASH.pages, 0, FLASH_PAGE_US}))};
const program_bench_run MEGA_RF = {"m328p rf 32 KiB", {"rf", "back-32k.bin"},
                                   with_no_erase(with(PAGED, {0, 0, MEGA_FLASH_BYTES, 0}))};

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
    const std::vector<char> random = random_bytes(MEGA_FLASH_BYTES);
    return write_file(dir + "/blink-1k.bin", padded) &&
           write_file(dir + "/random-1k.bin", {random.begin(), random.begin() + FLASH_BYTES}) &&
           write_file(dir + "/random-32k.bin", random) &&
           write_file(dir + "/random-eeprom-1k.bin", {random.end() - MEGA_EEPROM_BYTES, random.end()});
}

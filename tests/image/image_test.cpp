// Raw image files against real temporary files: lengths, fill, every byte
// value, and files that cannot be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cli/command_table.hpp"
#include "image/image.hpp"
#include "support/temp_dir.hpp"

namespace {

using bytes = std::vector<uint8_t>;

struct image_test : ::testing::Test {
    temp_dir dir;
    uint8_t buffer[1025];

    void SetUp() override { std::fill(std::begin(buffer), std::end(buffer), 0x5A); }
    std::string make(const std::string& name, const bytes& data)
    {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return path;
    }
    bytes contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

bytes sequence(size_t size)
{
    bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
    return data;
}

TEST_F(image_test, load_takes_the_file_and_fills_the_rest)
{
    struct {
        size_t file_size;
        int16_t count;
        uint16_t num;
        uint16_t num_after;
    } cases[] = {
        {0, 64, 64, 0},
        {10, 64, 64, 10},
        {100, 64, 64, 64},
        {40000, 1024, 1024, 1024},
        {65537, 1024, 1024, 1024},
        {5, 1024, 3, 3},  // num below the file's length stays
        {7, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const bytes data = sequence(c.file_size);
        const std::string path = make("in.bin", data);
        SetUp();
        cmd_request.num = c.num;
        ASSERT_EQ(image_load(buffer, c.count, path.c_str()), 0);
        EXPECT_EQ(cmd_request.num, c.num_after) << c.file_size;
        for (int i = 0; i < c.count; ++i) {
            const uint8_t want = static_cast<size_t>(i) < c.file_size ? data[static_cast<size_t>(i)] : IMAGE_FILL;
            ASSERT_EQ(buffer[i], want) << "size " << c.file_size << " index " << i;
        }
        EXPECT_EQ(buffer[c.count], 0x5A) << "beyond the count is not touched";
    }
}

TEST_F(image_test, every_byte_value_passes_both_ways_unchanged)
{
    bytes all(256);
    for (size_t i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(255 - i);
    const std::string path = make("all.bin", all);
    cmd_request.num = 256;
    ASSERT_EQ(image_load(buffer, 256, path.c_str()), 0);
    EXPECT_EQ(bytes(buffer, buffer + 256), all);
    const std::string out = dir.file("out.bin");
    ASSERT_EQ(image_save(buffer, 256, out.c_str()), 0);
    EXPECT_EQ(contents(out), all);
    EXPECT_EQ(cmd_request.num, 256);
}

TEST_F(image_test, files_that_cannot_be_opened_change_nothing)
{
    std::filesystem::create_directory(dir.file("folder"));
    for (const std::string& path : {dir.file("missing.bin"), dir.file("folder")}) {
        cmd_request.num = 64;
        EXPECT_EQ(image_load(buffer, 64, path.c_str()), 1) << path;
        EXPECT_EQ(cmd_request.num, 64);
        EXPECT_EQ(buffer[0], 0x5A);
    }
}

TEST_F(image_test, a_file_that_ends_before_its_length_is_a_read_error)
{
    // Kernel attribute files claim a page but hold a few bytes.
    const char* path = "/sys/devices/system/cpu/online";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no " << path;
    cmd_request.num = 1024;
    EXPECT_EQ(image_load(buffer, 1024, path), 2);
    EXPECT_EQ(cmd_request.num, 1024);
}

TEST_F(image_test, save_writes_exactly_count_bytes)
{
    const bytes data = sequence(1024);
    std::copy(data.begin(), data.end(), buffer);
    struct {
        bytes existing;
        int16_t count;
    } cases[] = {{{}, 0}, {sequence(2000), 0}, {sequence(2000), 10}, {{}, 1024}};
    for (const auto& c : cases) {
        const std::string path = make("out.bin", c.existing);
        ASSERT_EQ(image_save(buffer, c.count, path.c_str()), 0);
        EXPECT_EQ(contents(path), bytes(data.begin(), data.begin() + c.count));
    }
    EXPECT_EQ(image_save(buffer, 4, dir.file("missing/out.bin").c_str()), 1);
}

TEST_F(image_test, a_save_that_cannot_be_written_fails)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(image_save(buffer, 1024, "/dev/full"), 1);
}

}  // namespace

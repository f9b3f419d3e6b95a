// What the batch tests of one port and of several share: a folder with the
// image (no byte 0xFF, so every one is written, one Write Program Memory
// each), the run's words around a chip sequence, and each chip file read
// back for the image and its serial number.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/sim/chip_file.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

struct batch_fixture : ::testing::Test {
    static constexpr uint16_t SERIAL_AT = 60;
    static constexpr const char* SERIAL = "eeprom:60:2:be:1000";

    temp_dir dir;
    std::string log = dir.file("chips.jsonl");
    std::vector<uint8_t> image;

    explicit batch_fixture(size_t image_bytes) : image(image_bytes)
    {
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 7 % 251);
        write_bytes(dir.file("fw.bin"), image);
    }
    // The run's own chip file holds the port's levels: one of the test's, not
    // the user's. `leading`: options before the sequence (the ports).
    std::vector<std::string> args(const std::vector<std::string>& chips, const std::vector<std::string>& more = {},
                                  const std::vector<std::string>& leading = {})
    {
        std::vector<std::string> out = {"--chip", "port.chip"};
        out.insert(out.end(), leading.begin(), leading.end());
        for (const std::string& chip : chips)
            out.insert(out.end(), {"--chip-sequence", chip});
        out.insert(out.end(), more.begin(), more.end());
        out.insert(out.end(), {"--batch-log", log, "--serial", SERIAL, "batch", "fw.bin"});
        return out;
    }
    chip_state chip(const std::string& name)
    {
        chip_state state;
        std::string error;
        EXPECT_EQ(chip_file_load(dir.file(name), state, error), 0) << name << ": " << error;
        return state;
    }
    // The chip's serial number as the firmware reads it, big-endian.
    unsigned serial_of(const chip_state& state) { return state.eeprom[SERIAL_AT] << 8 | state.eeprom[SERIAL_AT + 1]; }
    bool holds_image(const chip_state& state) { return std::equal(image.begin(), image.end(), state.flash.begin()); }
};

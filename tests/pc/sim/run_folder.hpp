// Whole runs of lpt1200-sim in a folder of their own, with a chip file there,
// made also by a user whom permissions bind: when the tests run as root,
// the folder is nobody's and such runs are nobody's too.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pc/sim/chip_file.hpp"
#include "support/files.hpp"
#include "support/run_sim.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

inline const uid_t NOBODY = 65534;

struct run_folder_test : ::testing::Test {
    temp_dir scratch;
    std::string dir = scratch.file("work");
    std::string chip = dir + "/chip";

    run_folder_test()
    {
        fs::create_directory(dir);
        // Root passes every permission check: the runs that meet one are
        // made by nobody, in a folder of nobody's.
        if (geteuid() == 0) {
            fs::permissions(scratch.path, fs::perms(0755));
            EXPECT_EQ(chown(dir.c_str(), NOBODY, NOBODY), 0);
        }
    }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    void make(const std::string& name, const std::vector<uint8_t>& data) const
    {
        ASSERT_TRUE(write_bytes(file(name), data));
        if (geteuid() == 0) {
            EXPECT_EQ(chown(file(name).c_str(), NOBODY, NOBODY), 0);
        }
    }
    // lpt1200-sim as the user who owns the folder.
    sim_run run_as_user(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv;
        if (geteuid() == 0) {
            const std::string setpriv = program_on_path("setpriv");
            if (setpriv.empty())
                ADD_FAILURE() << "setpriv is needed to run as nobody";
            argv = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        }
        argv.push_back(LPT1200_SIM_PATH);
        argv.insert(argv.end(), args.begin(), args.end());
        return child_process_run(argv, {.cwd = dir});
    }
    chip_state load(const std::string& path) const
    {
        chip_state state = blank_chip_state();
        std::string error;
        EXPECT_EQ(chip_file_load(path, state, error), 0) << error;
        return state;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};


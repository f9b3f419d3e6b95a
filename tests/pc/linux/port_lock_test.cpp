// The lock per port: one holder at a time, a file every user can lock, and
// nothing but a regular file in the shared folder is used.
#include "pc/linux/port_lock.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace {

struct port_lock_test : ::testing::Test {
    temp_dir root;
    std::string lock_dir = root.path + "/run/lock";

    port_lock_test() { std::filesystem::create_directories(lock_dir); }
};

TEST_F(port_lock_test, a_second_holder_is_refused_and_told_which_file_holds_the_port)
{
    std::string message;
    EXPECT_EQ(port_lock_path(root.path, 0x378), lock_dir + "/lpt1200-0378.lock");
    ASSERT_EQ(port_lock_take(root.path, 0x378, message), 0);
    EXPECT_EQ(port_lock_take(root.path, 0x378, message), 1);
    EXPECT_EQ(message, "another lpt1200 run holds " + lock_dir + "/lpt1200-0378.lock");
    std::string other;
    EXPECT_EQ(port_lock_take(root.path, 0xD010, other), 0) << "another port is free";
    EXPECT_EQ(other, "");
}

// Whoever creates it, the file stays readable by all, so any user can lock it.
TEST_F(port_lock_test, the_file_is_readable_by_every_user_whatever_the_umask)
{
    const mode_t saved = umask(077);
    std::string message;
    const int status = port_lock_take(root.path, 0x278, message);
    umask(saved);
    ASSERT_EQ(status, 0);
    struct stat info = {};
    ASSERT_EQ(stat(port_lock_path(root.path, 0x278).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(port_lock_test, without_a_lock_folder_the_run_goes_on_unlocked)
{
    temp_dir bare;
    std::string message;
    EXPECT_EQ(port_lock_take(bare.path, 0x378, message), 0);
    EXPECT_EQ(port_lock_take(bare.path, 0x378, message), 0);
    EXPECT_FALSE(std::filesystem::exists(bare.path + "/run"));
}

// A link planted in the shared folder is not followed: its target is not
// created, and the run goes on unlocked.
TEST_F(port_lock_test, a_symbolic_link_in_the_folder_is_not_followed)
{
    const std::string target = root.file("elsewhere");
    std::filesystem::create_symlink(target, port_lock_path(root.path, 0x378));
    std::string message;
    EXPECT_EQ(port_lock_take(root.path, 0x378, message), 0);
    EXPECT_EQ(port_lock_take(root.path, 0x378, message), 0);
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace

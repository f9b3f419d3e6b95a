// Which kernel parport device belongs to the chosen port, and that a port
// the kernel cannot claim for us leaves the run to go on unclaimed.
#include "pc/linux/parport_claim.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace {

struct parport_claim_test : ::testing::Test {
    temp_dir root;

    void kernel_port(const std::string& name, const std::string& base_addr)
    {
        const std::string dir = root.path + "/proc/sys/dev/parport/" + name;
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/base-addr") << base_addr;
    }
};

TEST_F(parport_claim_test, the_device_is_the_lowest_numbered_port_with_that_base)
{
    kernel_port("default", "888\n");
    kernel_port("parport0", "956\t0\n");
    kernel_port("parport3", "53248\t53256\n");
    kernel_port("parport12", "888\t1912\n");
    kernel_port("parport2", "888\t1912\n");
    kernel_port("parportx", "632\n");
    kernel_port("parport5", "junk\n");
    const struct {
        uint16_t base;
        std::string device;
    } cases[] = {
        {0x378, root.path + "/dev/parport2"},
        {0x3BC, root.path + "/dev/parport0"},
        {0xD000, root.path + "/dev/parport3"},
        {0x278, ""},
        {0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(parport_device_for(root.path, c.base), c.device);
    }
}

TEST_F(parport_claim_test, no_kernel_ports_means_no_device)
{
    EXPECT_EQ(parport_device_for(root.path, 0x378), "");
    std::string message;
    EXPECT_EQ(parport_claim(root.path, 0x378, message), PARPORT_UNCLAIMED);
    EXPECT_EQ(message, "");
}

// A regular file is no ppdev device: the claim fails and nothing is held.
TEST_F(parport_claim_test, a_node_that_refuses_the_claim_is_not_held)
{
    kernel_port("parport0", "888\n");
    std::filesystem::create_directories(root.path + "/dev");
    std::ofstream(root.path + "/dev/parport0") << "";
    std::string message;
    EXPECT_EQ(parport_claim(root.path, 0x378, message), PARPORT_UNCLAIMED);
    EXPECT_EQ(message, "");
}

}  // namespace

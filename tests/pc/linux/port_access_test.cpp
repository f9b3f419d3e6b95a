// Access to the port's registers: why a refusal happened, from what the
// kernel answered, and the path through a file standing in for /dev/port.
#include "pc/linux/port_access.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace {

TEST(port_access, the_cause_of_a_refusal_follows_the_kernels_answers)
{
    const char* const none = "[none] integrity confidentiality\n";
    const char* const integrity = "none [integrity] confidentiality\n";
    const char* const confidentiality = "none integrity [confidentiality]\n";
    const struct {
        const char* name;
        int instruction_error;
        int device_error;
        const char* lockdown;
        access_cause cause;
    } cases[] = {
        {"ioperm refused", EPERM, 0, none, ACCESS_PERMISSION},
        {"ioperm refused, no lockdown file", EPERM, 0, "", ACCESS_PERMISSION},
        {"ioperm refused under integrity lockdown", EPERM, 0, integrity, ACCESS_LOCKDOWN},
        {"ioperm refused under confidentiality lockdown", EPERM, 0, confidentiality,
         ACCESS_LOCKDOWN},
        {"no ioperm, /dev/port refused", ENOSYS, EPERM, none, ACCESS_PERMISSION},
        {"no ioperm, /dev/port not readable", ENOSYS, EACCES, none, ACCESS_PERMISSION},
        {"no ioperm, /dev/port refused under lockdown", ENOSYS, EPERM, integrity,
         ACCESS_LOCKDOWN},
        {"a file's mode is no lockdown", ENOSYS, EACCES, integrity, ACCESS_PERMISSION},
        {"neither ioperm nor /dev/port", ENOSYS, ENOENT, none, ACCESS_UNAVAILABLE},
        {"/dev/port without its driver", ENOSYS, ENXIO, none, ACCESS_UNAVAILABLE},
        {"lockdown does not explain a missing device", ENOSYS, ENOENT, integrity,
         ACCESS_UNAVAILABLE},
        {"only the device tried, missing", 0, ENODEV, none, ACCESS_UNAVAILABLE},
        {"ioperm out of range", EINVAL, 0, none, ACCESS_OTHER},
        {"device read error", ENOSYS, EIO, none, ACCESS_OTHER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(access_failure_cause(c.instruction_error, c.device_error, c.lockdown), c.cause);
    }
}

struct port_access_test : ::testing::Test {
    temp_dir dir;
    port_access_config config;
    std::unique_ptr<port_io> io;
    std::string message;

    port_access_test()
    {
        config.root = dir.path;
        config.port_device = dir.file("port");
        config.io_instructions = false;
    }
};

TEST_F(port_access_test, a_regular_file_serves_as_the_port_device)
{
    std::ofstream(config.port_device) << "";
    ASSERT_EQ(port_access_acquire(config, 0x378, io, message), 0) << message;
    EXPECT_EQ(io->read(0x37A), 0xFF);
    io->write(0x37A, 0x5A);
    EXPECT_EQ(io->read(0x37A), 0x5A);
    EXPECT_EQ(std::filesystem::file_size(config.port_device), 0x37Bu);
}

TEST_F(port_access_test, a_missing_device_is_named_in_one_line)
{
    EXPECT_EQ(port_access_acquire(config, 0x378, io, message), 1);
    EXPECT_EQ(io, nullptr);
    EXPECT_EQ(message, "no access to the I/O ports 0x378 to 0x37A: " + config.port_device +
                           ": No such file or directory");
}

TEST_F(port_access_test, another_refusal_names_the_error_and_what_is_needed)
{
    std::filesystem::create_directories(config.port_device);
    EXPECT_EQ(port_access_acquire(config, 0x378, io, message), 1);
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_NE(message.find(config.port_device + ": Is a directory"), std::string::npos) << message;
    EXPECT_NE(message.find("root or the CAP_SYS_RAWIO capability"), std::string::npos) << message;
    EXPECT_NE(message.find("setcap cap_sys_rawio+ep"), std::string::npos) << message;
    EXPECT_NE(message.find("lockdown off"), std::string::npos) << message;
}

}  // namespace

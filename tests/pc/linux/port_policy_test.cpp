// The bases lpt1200 refuses: the system board's and the PCI configuration
// ports and a wrap past 0xFFFF for everyone, and for a program whose
// privileges come from its file every base the machine does not list as a
// parallel port, from fixture file-system trees of each listing.
#include "pc/linux/port_policy.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace {

TEST(port_policy, bases_that_touch_the_system_board_pci_or_wrap_are_refused_to_everyone)
{
    const struct {
        uint16_t base;
        const char* reason;  // nullptr: accepted
    } cases[] = {
        {0x0001, "system board"},
        {0x000A, "system board"},  // "10x3", a typo for 0x378
        {0x0064, "system board"},  // the keyboard controller
        {0x0092, "system board"},  // fast reset
        {0x00FF, "system board"},
        {0x0CF6, "PCI configuration"},
        {0x0CF8, "PCI configuration"},
        {0x0CFF, "PCI configuration"},
        {0xFFFE, "past the last I/O port"},
        {0xFFFF, "past the last I/O port"},
        {0x0100, nullptr},
        {0x0278, nullptr},
        {0x0378, nullptr},
        {0x03BC, nullptr},
        {0x0CF5, nullptr},
        {0x0D00, nullptr},
        {0xFFFD, nullptr},
    };
    temp_dir root;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        std::string message;
        const int status = port_policy_check(root.path, c.base, false, message);
        if (c.reason == nullptr) {
            EXPECT_EQ(status, 0) << message;
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(message.rfind("refusing the I/O base ", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

TEST(port_policy, ioports_ranges_named_parport_that_hold_all_three_registers_list_a_base)
{
    const struct {
        const char* text;
        uint16_t base;
        bool listed;
    } cases[] = {
        {"0378-037a : parport0\n", 0x378, true},
        {"0000-0cf7 : PCI Bus 0000:00\n  0378-037a : parport0\n  0778-077a : parport0\n",
         0x778, true},
        {"  0278-027f : parport1\n", 0x27C, true},
        {"0378-037a : parport0", 0x378, true},
        {"0378-037a : parport0\n", 0x379, false},
        {"0378-0379 : parport0\n", 0x378, false},
        {"0378-037a : lp0\n", 0x378, false},
        {"0000-0000 : parport0\n", 0x378, false},  // what a user without CAP_SYS_ADMIN sees
        {"10378-1037a : parport0\n", 0x378, false},
        {"0378 037a : parport0\n", 0x378, false},
        {"0378-037a parport0\n", 0x378, false},
        {"", 0x378, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ioports_list_parport(c.text, c.base), c.listed);
    }
}

// An ECP port's extended registers are its own when the range that holds
// them carries the port's name.
TEST(port_policy, ioports_list_an_ecp_ports_extended_registers_under_its_name)
{
    const struct {
        const char* text;
        bool listed;
    } cases[] = {
        {"0000-0cf7 : PCI Bus 0000:00\n  0378-037a : parport0\n  0778-077a : parport0\n", true},
        {"0378-037a : parport0\n0778-077f : parport0\n", true},
        {"0378-037a : parport0\n", false},
        {"0378-037a : parport0\n0778-077a : parport1\n", false},
        {"0378-037a : parport0\n0778-0779 : parport0\n", false},
        {"0378-037a : lp0\n0778-077a : lp0\n", false},
        {"0000-0000 : parport0\n0000-0000 : parport0\n", false},  // as a user without CAP_SYS_ADMIN sees it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ioports_list_extended(c.text, 0x378), c.listed);
    }
}

// Set-user-ID or file capabilities: only what the kernel or the BIOS lists.
TEST(port_policy, privileges_from_the_file_drive_only_listed_parallel_ports)
{
    std::string bios(0x500, '\0');
    bios[0x408] = 0x78;  // LPT1 at 0x278
    bios[0x409] = 0x02;
    const struct {
        const char* name;
        const char* file;
        std::string content;
    } listings[] = {
        {"a kernel parport beyond the first four", "proc/sys/dev/parport/parport7/base-addr",
         "888\t1912\n"},
        {"a parport range in ioports", "proc/ioports", "  0378-037a : parport0\n"},
        {"the BIOS table", "dev/mem", bios},
    };
    for (const auto& listing : listings) {
        SCOPED_TRACE(listing.name);
        temp_dir root;
        ASSERT_TRUE(write_text_making_folders(root.file(listing.file), listing.content));
        const uint16_t listed = listing.content == bios ? 0x278 : 0x378;
        const uint16_t other = listed == 0x378 ? 0x278 : 0x378;
        std::string message;
        EXPECT_EQ(port_policy_check(root.path, listed, true, message), 0) << message;
        EXPECT_EQ(port_policy_check(root.path, other, true, message), 1);
        EXPECT_NE(message.find("not a parallel port the kernel or the BIOS lists"),
                  std::string::npos)
            << message;
        EXPECT_EQ(port_policy_check(root.path, other, false, message), 0) << message;
    }
}

TEST(port_policy, a_listed_port_on_reserved_addresses_is_still_refused)
{
    temp_dir root;
    ASSERT_TRUE(write_text_making_folders(root.file("proc/ioports"), "0060-0066 : parport0\n"));
    std::string message;
    EXPECT_EQ(port_policy_check(root.path, 0x64, true, message), 1);
    EXPECT_NE(message.find("system board"), std::string::npos) << message;
}

}  // namespace

// Dropping privileges, each case in a child process that first takes on the
// ids and capabilities of one way of being started: afterwards a file that
// only root may read must be out of reach unless the user is root.
#include "pc/linux/privileges.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace {

constexpr uid_t USER = 4321;
constexpr gid_t GROUP = 4322;

using cap_data = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];

void require(bool ok, const char* what)
{
    if (ok)
        return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::_Exit(1);
}

bool can_open(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

bool holds_capabilities()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    cap_data data = {};
    syscall(SYS_capget, &header, data);
    return data[0].effective != 0 || data[0].permitted != 0 || data[1].effective != 0 ||
           data[1].permitted != 0;
}

// Makes the permitted capabilities effective, as exec of a file with
// capabilities "+ep" does.
void raise_permitted()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    cap_data data = {};
    syscall(SYS_capget, &header, data);
    for (auto& word : data)
        word.effective = word.permitted;
    require(syscall(SYS_capset, &header, data) == 0, "raising the permitted capabilities");
}

enum start_kind { SETUID_ROOT, FILE_CAPABILITIES, SETGID_BY_ROOT, REAL_ROOT };

[[noreturn]] void drop_and_check(start_kind kind, const std::string& root_only)
{
    switch (kind) {
    case SETUID_ROOT:
        require(setresgid(GROUP, 0, 0) == 0 && setresuid(USER, 0, 0) == 0, "becoming setuid");
        break;
    case FILE_CAPABILITIES:
        require(prctl(PR_SET_KEEPCAPS, 1) == 0, "keeping capabilities");
        require(setresgid(GROUP, GROUP, GROUP) == 0 && setresuid(USER, USER, USER) == 0,
                "becoming the user");
        raise_permitted();
        break;
    case SETGID_BY_ROOT:
        require(setresgid(GROUP, 0, 0) == 0, "becoming setgid");
        break;
    case REAL_ROOT:
        break;
    }
    require(can_open(root_only), "reaching the file before the drop");
    std::string message;
    require(privileges_drop(message) == 0, message.c_str());
    uid_t r, e, s;
    gid_t rg, eg, sg;
    getresuid(&r, &e, &s);
    getresgid(&rg, &eg, &sg);
    const bool user = kind == SETUID_ROOT || kind == FILE_CAPABILITIES;
    const uid_t uid = user ? USER : 0;
    const gid_t gid = kind == REAL_ROOT ? 0 : GROUP;
    require(r == uid && e == uid && s == uid, "user ids are the real one");
    require(rg == gid && eg == gid && sg == gid, "group ids are the real one");
    require(holds_capabilities() != user, "capabilities only for real root");
    require(can_open(root_only) != user, "the file is out of a user's reach");
    std::_Exit(0);
}

TEST(privileges, what_is_held_beyond_the_user_is_given_up)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "taking on other ids needs root";
    temp_dir dir;
    std::filesystem::permissions(dir.path, std::filesystem::perms(0755));
    const std::string root_only = dir.file("root-only");
    std::ofstream(root_only) << "secret";
    std::filesystem::permissions(root_only, std::filesystem::perms::owner_read);
    const struct {
        const char* name;
        start_kind kind;
    } cases[] = {
        {"set-user-ID root", SETUID_ROOT},
        {"file capabilities", FILE_CAPABILITIES},
        {"set-group-ID, started by root", SETGID_BY_ROOT},
        {"started by root", REAL_ROOT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(drop_and_check(c.kind, root_only), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace

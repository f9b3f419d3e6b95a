// Capabilities are set and checked with the raw capset and capget calls, so
// the program needs no capability library. The group goes first: once the
// user id is dropped, the group could no longer be changed.
#include "pc/linux/privileges.hpp"

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "pc/status.hpp"

namespace {

using cap_data = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];

int capabilities(bool set, cap_data& data)
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return static_cast<int>(syscall(set ? SYS_capset : SYS_capget, &header, data));
}

int clear_capabilities()
{
    cap_data none = {};
    return capabilities(true, none);
}

bool holds_capabilities()
{
    cap_data data = {};
    if (capabilities(false, data) != 0)
        return true;
    for (const auto& word : data)
        if (word.effective != 0 || word.permitted != 0 || word.inheritable != 0)
            return true;
    return false;
}

bool ids_are_real()
{
    uid_t ruid, euid, suid;
    gid_t rgid, egid, sgid;
    return getresuid(&ruid, &euid, &suid) == 0 && getresgid(&rgid, &egid, &sgid) == 0 &&
           euid == ruid && suid == ruid && egid == rgid && sgid == rgid;
}

int not_dropped(std::string& message, const std::string& reason)
{
    return status_failed(message, "cannot give up elevated privileges: " + reason);
}

int failed_call(std::string& message, const char* call)
{
    return not_dropped(message, std::string(call) + ": " + std::strerror(errno));
}

}  // namespace

int privileges_drop(std::string& message)
{
    const gid_t gid = getgid();
    const uid_t uid = getuid();
    if (setresgid(gid, gid, gid) != 0)
        return failed_call(message, "setresgid");
    if (setresuid(uid, uid, uid) != 0)
        return failed_call(message, "setresuid");
    if (uid != 0 && clear_capabilities() != 0)
        return failed_call(message, "capset");
    if (!ids_are_real() || (uid != 0 && holds_capabilities()))
        return not_dropped(message, "they are still held after dropping them");
    return 0;
}

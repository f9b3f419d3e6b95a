// The standard streams, and standard output without a buffer: a reader at
// the other end of a pipe (tee, a script's `while read`) sees each
// announcement before its operation ends, not when the run ends.
#include "pc/console.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool is_closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

}  // namespace

// The streams below `fd` are open by then, so the open takes `fd` itself.
int standard_streams_open()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!is_closed(fd))
            continue;
        const int opened = open("/dev/null", O_RDWR);
        if (opened != fd) {
            if (opened >= 0)
                close(opened);
            return 1;
        }
    }
    return 0;
}

void console_setup() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

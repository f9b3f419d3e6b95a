// Standard output's buffering by where it goes.
#include "pc/console.hpp"

#include <cstdio>
#include <unistd.h>

void console_setup()
{
    if (isatty(STDOUT_FILENO))
        std::setvbuf(stdout, nullptr, _IONBF, 0);
}

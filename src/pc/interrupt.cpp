// Exit is not safe inside a signal handler, and a busy-waiting program never
// blocks: polling at each port access ends it within microseconds.
#include "pc/interrupt.hpp"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t pending = 0;
bool exiting = false;

void note_signal(int number) { pending = number; }

}  // namespace

void interrupt_install()
{
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(number, &action, nullptr);
}

void interrupt_poll()
{
    if (pending == 0 || exiting)
        return;
    exiting = true;
    std::exit(128 + pending);
}

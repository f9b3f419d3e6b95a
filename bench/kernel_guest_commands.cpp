// Run inside the kernel test's QEMU guest, as root: lpt1200 on the guest's own
// parallel port through ioperm and the processor's port instructions, wf and
// rf of 1024 bytes on the real clock against the floor at the cost of one
// port access measured there (QEMU's port has nothing behind it: the chip
// reads as an empty socket, which changes no wait and no access).
// Usage: bench_kernel_guest LPT1200 PORT_ACCESS_PROGRAM
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "real_clock.hpp"
#include "support/temp_dir.hpp"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_kernel_guest LPT1200 PORT_ACCESS_PROGRAM\n");
        return 2;
    }
    const std::string lpt1200 = argv[1];
    temp_dir dir;
    real_clock_image(dir.path);
    const child_result access = child_process_run({argv[2]}, {});
    const double port_ns = access.status == 0 ? std::atof(access.out.c_str()) : 0;
    if (port_ns <= 0) {
        std::fprintf(stderr, "bench_kernel_guest: the port access cannot be timed: %s\n",
                     access.err.c_str());
        return 1;
    }
    const double timer_ns = timer_access_ns();
    std::printf("lpt1200 on the kernel's port 0x378; each figure the median of %d runs\n",
                REAL_CLOCK_RUNS);
    std::printf("One port access: %.2f us; one emulated timer access: %.1f ns\n\n",
                port_ns / 1e3, timer_ns);
    return real_clock_table(
        REAL_CLOCK_COMMANDS,
        [&](const std::vector<std::string>& words) {
            std::vector<std::string> run = {lpt1200, "0x378"};
            run.insert(run.end(), words.begin(), words.end());
            return child_process_run(run, {.cwd = dir.path});
        },
        port_ns, timer_ns);
}

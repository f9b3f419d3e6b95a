// Run under the port trap: times the trap's service of the adapter's control
// register, as many writes as reads, with the chip held in reset so that it
// only watches its pins, and prints the mean cost of one access in ns.
#include <cstdint>
#include <cstdio>
#include <sys/io.h>

#include "pc/pc_timer.hpp"

namespace {

constexpr uint16_t DATA = 0x378;
constexpr uint16_t CONTROL = 0x37A;
constexpr int ROUNDS = 100000;
constexpr uint8_t RESET_HIGH = 0x01;
constexpr uint8_t MOSI_BIT = 0x02;

}  // namespace

int main()
{
    if (ioperm(DATA, 3, 1) != 0) {
        std::fprintf(stderr, "bench_trap_access: ioperm refused: run it under the port trap\n");
        return 1;
    }
    outb(RESET_HIGH, DATA);
    const uint64_t start = monotonic_ns();
    for (int i = 0; i < ROUNDS; ++i) {
        outb(static_cast<uint8_t>(i & 1 ? MOSI_BIT : 0), CONTROL);
        inb(CONTROL);  // an asm volatile: never left out
    }
    const uint64_t elapsed = monotonic_ns() - start;
    std::printf("%.1f\n", static_cast<double>(elapsed) / (2.0 * ROUNDS));
    return 0;
}

// A small program for the port trap: it asks for ports with ioperm or iopl
// and runs each form of the byte port instructions, printing what it read,
// or it faults in a way that is no port access the trap may serve.
// Usage: port_probe forms | unpermitted | forbidden | raised
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/io.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace {

// The adapter's registers sit at 0x78 to 0x7A here, within reach of the
// immediate forms.
constexpr uint16_t DATA = 0x78;
constexpr uint16_t CONTROL = 0x7A;

void out_dx(uint16_t port, uint8_t value) { asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port)); }

uint8_t in_dx(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "d"(port));
    return value;
}

int forms()
{
    if (ioperm(DATA, 3, 1) != 0)
        return 1;
    out_dx(CONTROL, 0x04);
    std::printf("%02X\n", in_dx(CONTROL));
    asm volatile("outb %b0, $0x7A" : : "a"(uint8_t{0x0B}));
    uint8_t value;
    asm volatile("inb $0x7A, %b0" : "=a"(value));
    std::printf("%02X\n", value);
    asm volatile("outb %b0, $0x78" : : "a"(uint8_t{0x5A}));
    std::printf("%02X\n", in_dx(DATA));
    asm volatile("inb $0x79, %b0" : "=a"(value));  // the status register
    std::printf("%02X\n", value);
    if (iopl(3) != 0)
        return 1;
    std::printf("%02X\n", in_dx(0x80));
    const int refused = ioperm(0xFFFF, 2, 1);
    std::printf("%d %s\n", refused, std::strerror(errno));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "forms") == 0)
        return forms();
    if (ioperm(DATA, 3, 1) != 0)
        return 1;
    std::fflush(stdout);
    if (std::strcmp(mode, "unpermitted") == 0)
        std::printf("%02X\n", in_dx(0x300));
    if (std::strcmp(mode, "forbidden") == 0) {
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::printf("%d\n", *static_cast<volatile int*>(page));
    }
    if (std::strcmp(mode, "raised") == 0)
        raise(SIGSEGV);
    return 3;
}

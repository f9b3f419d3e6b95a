// The two register paths. A failed write is not reported: the core sees its
// effect, or its absence, in what the port reads back.
#include "pc/linux/port_io.hpp"

#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace {

class file_io : public port_io {
public:
    explicit file_io(int device) : fd(device) {}
    ~file_io() override { close(fd); }
    file_io(const file_io&) = delete;
    file_io& operator=(const file_io&) = delete;

    void write(uint16_t address, uint8_t value) override
    {
        [[maybe_unused]] ssize_t ignored = pwrite(fd, &value, 1, address);
    }
    uint8_t read(uint16_t address) override
    {
        uint8_t value = 0xFF;
        return pread(fd, &value, 1, address) == 1 ? value : uint8_t{0xFF};
    }

private:
    int fd;
};

#if defined(__x86_64__) || defined(__i386__)
class instruction_io : public port_io {
public:
    void write(uint16_t address, uint8_t value) override { outb(value, address); }
    uint8_t read(uint16_t address) override { return inb(address); }
};
#endif

}  // namespace

std::unique_ptr<port_io> file_port_io(int fd) { return std::make_unique<file_io>(fd); }

#if defined(__x86_64__) || defined(__i386__)
std::unique_ptr<port_io> instruction_port_io() { return std::make_unique<instruction_io>(); }
#endif

// Address decoding of the Linux PC and its tick clock. The timer interrupt is
// taken at the start of an access, at the same tick the access then sees, so
// a count read never runs ahead of the periods already counted.
#include "pc/linux/linux_pc.hpp"

#include <ctime>

#include "pc/interrupt.hpp"
#include "pc/pc_timer.hpp"

linux_pc::linux_pc(const lpt_table& ports) : pc_board(ports), start_ns(monotonic_ns()) {}

void linux_pc::attach(uint16_t port_base, std::unique_ptr<port_io> port)
{
    base = port_base;
    io = std::move(port);
}

void linux_pc::trace_to(port_trace& into)
{
    trace = &into;
    if (io != nullptr)
        trace->start(base, io->read(base), io->read(static_cast<uint16_t>(base + 2)));
}

uint64_t linux_pc::now_ticks() const { return ticks_from_ns(monotonic_ns() - start_ns); }

bool linux_pc::is_register(uint16_t address) const
{
    return io != nullptr && !pit_decodes(address) &&
           (static_cast<uint16_t>(address - base) < PORT_REGISTERS ||
            (address == static_cast<uint16_t>(base + LPT_ECR_OFFSET) && lpt_extended(base)));
}

void linux_pc::port_out(uint16_t address, uint8_t value)
{
    interrupt_poll();
    const uint64_t tick = now_ticks();
    pc_timer_deliver(pit, vectors, tick);
    if (pit_decodes(address))
        pit_write(pit, address, value, tick);
    else if (is_register(address)) {
        io->write(address, value);
        if (trace != nullptr)
            trace->written(monotonic_ns(), address, value);
    }
}

uint8_t linux_pc::port_in(uint16_t address)
{
    interrupt_poll();
    const uint64_t tick = now_ticks();
    pc_timer_deliver(pit, vectors, tick);
    if (pit_decodes(address))
        return pit_read(pit, address, tick);
    if (!is_register(address))
        return 0xFF;
    const uint8_t value = io->read(address);
    if (trace != nullptr)
        trace->read(monotonic_ns(), address, value);
    return value;
}

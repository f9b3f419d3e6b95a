// The chip enters programming mode when Programming Enable arrives with RESET
// held low; the answer is not examined, only the clock's read-back can fail.
// A run cut short by a signal (Ctrl-Break, INT 23h, whose handler the run
// sequence points at hold_in_reset before entry) holds the chip in reset
// instead of releasing it: its memory may be half written, and the
// end-of-run sequence would raise SCK, whose edge could complete the
// instruction the signal cut.
#include "device/programming.hpp"

#include "device/instructions.hpp"
#include "link/port_lines.hpp"
#include "link/spi.hpp"
#include "link/time_base.hpp"

void hold_in_reset()
{
    ctrl_lines(SCK, OP_CLEAR);
    ctrl_lines(MOSI | MISO | CTL3, OP_SET);
    data_lines(0xF0, 0xFF);
}

int enter_programming()
{
    ctrl_lines(SCK, OP_CLEAR);
    ctrl_lines(MOSI | MISO | CTL3, OP_SET);
    data_lines(0xF1, 0xFF);
    tb_wait(TICKS_100MS);
    data_lines(0x00, RESET);
    tb_wait(TICKS_100MS);
    return programming_enable();
}

int programming_enable()
{
    isp_opcode(ISP_PROGRAMMING_ENABLE);
    return isp_transfer(ISP_PROGRAMMING_ENABLE, isp_frame.rx);
}

void reset_pulse(uint32_t duration)
{
    data_lines(D1, RESET | D1);
    tb_wait(duration);
    data_lines(RESET, RESET | D1);
}

void leave_programming()
{
    ctrl_lines(SCK | MOSI | MISO | CTL3, OP_SET);
    reset_pulse(TICKS_200MS);
    data_lines(0x00, D4);
}

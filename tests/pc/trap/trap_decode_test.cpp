// Which instruction bytes the trap takes for a byte-wide port instruction.
#include <gtest/gtest.h>

#include "pc/trap/trap_decode.hpp"

namespace {

TEST(trap_decode, the_four_byte_forms_and_nothing_else)
{
    const struct {
        uint8_t code[2];
        bool is_port;
        port_instruction op;
    } cases[] = {
        {{0xEC, 0x90}, true, {true, false, 0, 1}},     // in al,dx
        {{0xEE, 0x90}, true, {false, false, 0, 1}},    // out dx,al
        {{0xE4, 0x7A}, true, {true, true, 0x7A, 2}},   // in al,0x7a
        {{0xE6, 0x78}, true, {false, true, 0x78, 2}},  // out 0x78,al
        {{0xED, 0x90}, false, {}},                     // in eax,dx
        {{0xEF, 0x90}, false, {}},                     // out dx,eax
        {{0xE5, 0x40}, false, {}},                     // in eax,0x40
        {{0x66, 0xED}, false, {}},                     // in ax,dx
        {{0x6C, 0x90}, false, {}},                     // insb
        {{0x8B, 0x07}, false, {}},                     // mov eax,[rdi]: a real fault
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.code[0]});
        port_instruction op{};
        ASSERT_EQ(decode_port_instruction(c.code, op), c.is_port);
        if (!c.is_port)
            continue;
        EXPECT_EQ(op.input, c.op.input);
        EXPECT_EQ(op.immediate, c.op.immediate);
        EXPECT_EQ(op.port_imm, c.op.port_imm);
        EXPECT_EQ(op.length, c.op.length);
    }
}

}  // namespace

// Letters of either case are digits from 10 on, as C's number syntax has them.
#include "pc/text.hpp"

std::string hex_text(unsigned long value, int digits)
{
    std::string text;
    for (; value != 0 || static_cast<int>(text.size()) < digits; value >>= 4)
        text.insert(text.begin(), "0123456789ABCDEF"[value & 0x0F]);
    return text;
}

std::string bytes_text(std::span<const uint8_t> bytes)
{
    std::string text;
    for (const uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += hex_text(byte, 2);
    }
    return text;
}

int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 36;
}

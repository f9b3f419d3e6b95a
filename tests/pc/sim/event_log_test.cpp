// The event log's lines: the virtual time in milliseconds to the nanosecond,
// printed as they happen and kept when asked.
#include "pc/sim/event_log.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(event_log, StampsEachLineWithItsVirtualTime)
{
    const struct {
        uint64_t time_ns;
        const char* text;
        const char* line;
    } cases[] = {
        {0, "start", "         0.000000 ms  start"},
        {1, "one ns", "         0.000001 ms  one ns"},
        {220153000, "Programming Enable", "       220.153000 ms  Programming Enable"},
        {4938307001, "late", "      4938.307001 ms  late"},
        {123456789012345678, "wide", "123456789012.345678 ms  wide"},
    };
    for (const auto& c : cases) {
        event_log log(nullptr, true);
        log.note(c.time_ns, c.text);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], c.line);
    }
}

TEST(event_log, PrintsEachLineAsItHappens)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    event_log log(out);
    log.note(1000000, "first");
    log.note(2000000, "second");
    EXPECT_TRUE(log.lines().empty()) << "kept only when asked";

    std::rewind(out);
    char text[200] = {};
    size_t got = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, got), "         1.000000 ms  first\n         2.000000 ms  second\n");
}

}  // namespace

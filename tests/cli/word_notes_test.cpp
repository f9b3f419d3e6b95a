// What the words say beyond the request: an option typed among the
// command's words, the "--" that makes the words after it the command's as
// they stand, and the one line that says why words are no request.
#include "cli/word_notes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_table.hpp"
#include "cli/options.hpp"
#include "device/parts.hpp"

namespace {

// argv as the programmer gets it: its name, the words, a null pointer.
struct program_words {
    std::vector<std::string> words;
    std::vector<char*> argv;

    explicit program_words(std::vector<std::string> given) : words(std::move(given))
    {
        words.insert(words.begin(), "lpt1200-sim");
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

TEST(option_among_words, only_after_the_command_word_and_before_a_separator)
{
    const struct {
        std::vector<std::string> words;
        bool separated;  // the options ended with "--"
        bool found;
    } cases[] = {
        {{"vf", "t.hex", "0", "--strict"}, false, true},
        {{"program", "t.hex", "--strict"}, false, true},
        {{"0x378", "sign", "-x"}, false, true},
        {{"wf", "--name"}, false, true},
        {{"ee", "5", "-1"}, false, false},  // a negative number
        {{"wf", "-"}, false, false},        // a lone dash is a word
        {{"wf", "./--name"}, false, false},
        {{"wf", "--", "--name"}, false, false},
        {{"ee", "--x", "--", "-y"}, false, true},
        {{"wf", "--name"}, true, false},
        {{"--part", "sign"}, false, false},  // the command word itself: no command
        {{"1", "--part"}, false, false},
        {{"?", "--x"}, false, false},  // the port list reads no command
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        program_words words(c.words);
        shared_options.ended_by_separator = c.separated;
        testing::internal::CaptureStderr();
        EXPECT_EQ(option_among_words(words.argc(), words.argv.data()), c.found);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.empty(), !c.found) << err;
    }
    shared_options.ended_by_separator = false;
}

TEST(drop_word_separator, takes_out_the_first_after_the_command_word)
{
    const struct {
        std::vector<std::string> words;
        bool separated;
        std::vector<std::string> left;
    } cases[] = {
        {{"wf", "--", "--name"}, false, {"wf", "--name"}},
        {{"wf", "--", "--"}, false, {"wf", "--"}},
        {{"1", "wf", "a", "--", "1", "--"}, false, {"1", "wf", "a", "1", "--"}},
        {{"wf", "--", "--"}, true, {"wf", "--", "--"}},
        {{"--", "wf"}, false, {"--", "wf"}},  // in the command word's place
        {{"sign"}, false, {"sign"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        program_words words(c.words);
        shared_options.ended_by_separator = c.separated;
        int argc = words.argc();
        drop_word_separator(argc, words.argv.data());
        std::vector<std::string> left(words.argv.begin() + 1, words.argv.begin() + argc);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(words.argv[static_cast<size_t>(argc)], nullptr);
    }
    shared_options.ended_by_separator = false;
}

// The words as the run gives them to parse_command: lower-cased, from the
// command word on.
TEST(syntax_reason, names_the_word_or_what_the_command_still_needs)
{
    const struct {
        const char* part;
        std::vector<std::string> words;
        const char* reason;
    } cases[] = {
        {"at90s1200", {}, "no command after the port word (--help lists the commands)"},
        {"at90s1200", {"write", "t.hex"}, "\"write\" is no command: wf writes flash, we writes EEPROM"},
        {"at90s1200", {"l"},
         "\"l\" is no command: lw locks writes, lr locks reads and writes, lb writes the lock byte"},
        {"at90s1200", {"xyz"}, "\"xyz\" is no command (--help lists the commands)"},
        {"at90s1200", {""}, "\"\" is no command (--help lists the commands)"},
        {"at90s1200", {"--part", "auto"},
         "\"--part\" is no command: options go before the port word and the command"},
        {"at90s1200", {"wf"}, "wf takes a file name: wf FILE [ADR0 [NUM]]"},
        {"at90s1200", {"rf"}, "rf takes a file name: rf FILE [ADR0 [NUM]]"},
        {"at90s1200", {"reset"},
         "\"reset\" is re (reads EEPROM), which takes a file name: re FILE [ADR0 [NUM]]"},
        {"at90s1200", {"pr"},
         "program takes a flash image and an optional EEPROM image: "
         "program FLASH-IMAGE [EEPROM-IMAGE]"},
        {"attiny85", {"fh"}, "fh takes a byte value: fh VALUE"},
        {"attiny85", {"fl", "256"}, "fl 256: a fuse byte is 0 to 0xFF"},
        {"attiny85", {"fl", "-1"}, "fl -1: a fuse byte is 0 to 0xFF"},
        {"attiny85", {"lb", "0x100"}, "lb 0x100: a lock byte is 0 to 0xFF"},
        {"attiny85", {"fx", "1x"}, "\"1x\" is no number; fx takes a byte value: fx VALUE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        std::vector<std::string> words = c.words;
        std::vector<char*> pointers;
        for (std::string& w : words)
            pointers.push_back(w.data());
        cmd_request_record request = {CMD_SYNTAX_ERROR, NO_MEMORY, nullptr, 0, 0};
        ASSERT_EQ(parse_command(pointers, *part_by_name(c.part), request), CMD_SYNTAX_ERROR);
        EXPECT_EQ(syntax_reason(request), c.reason);
    }
}

}  // namespace

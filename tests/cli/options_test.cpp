// The option parser both programs share: a program's own rows beside the
// shared ones, both spellings of a value, where the programmer's words start.
#include "cli/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string seen;  // what the test row was given, "" when it was not

int set_seen(shared_options_record&, const std::string& value, std::string&)
{
    seen = "[" + value + "]";
    return 0;
}

int refuse(shared_options_record&, const std::string& value, std::string& error)
{
    error = "--refuse: '" + value + "' is never right";
    return 1;
}

constexpr option_row own[] = {
    {"--take", "V", "takes a value", set_seen},
    {nullptr, nullptr, "A heading", nullptr},
    {"--refuse", "V", "refuses every value", refuse},
};

int parse(std::vector<std::string> words, int& first, std::string& error)
{
    words.insert(words.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    seen.clear();
    return options_parse(static_cast<int>(words.size()), argv.data(), own, shared_options, first, error);
}

TEST(options, GoodLinesStopAtTheProgrammersFirstWord)
{
    const struct {
        std::vector<std::string> words;
        int first;
        std::string seen;
        bool help;
    } cases[] = {
        {{}, 1, "", false},
        {{"sign"}, 1, "", false},
        {{"--take", "x", "sign"}, 3, "[x]", false},
        {{"--take=a=b", "sign"}, 2, "[a=b]", false},
        {{"--take", "-", "sign"}, 3, "[-]", false},
        {{"--help", "--take="}, 3, "[]", true},
        {{"--", "--help"}, 2, "", false},
        {{"?", "--help"}, 1, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        int first = 0;
        std::string error;
        ASSERT_EQ(parse(c.words, first, error), 0) << error;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(shared_options.help, c.help) << "each parse starts from the defaults";
        EXPECT_FALSE(shared_options.version);
    }
}

TEST(options, BadLinesSayWhatIsWrongInOneLine)
{
    const struct {
        std::vector<std::string> words;
        const char* says;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (try --help)"},
        {{"-"}, "unknown option '-' (try --help)"},
        {{"--take"}, "--take needs a value"},
        {{"--help=1"}, "--help takes no value"},
        {{"--refuse", "x"}, "--refuse: 'x' is never right"},
        {{"A heading"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        int first = 0;
        std::string error;
        const int status = parse(c.words, first, error);
        EXPECT_EQ(status, *c.says != '\0' ? 1 : 0);
        EXPECT_EQ(error, c.says);
    }
}

TEST(options, SckDelayIsMicrosecondsFrom0To1000000)
{
    const struct {
        std::vector<std::string> words;
        int status;
        uint32_t us;
        const char* says;
    } cases[] = {
        {{"sign"}, 0, 0, ""},
        {{"--sck-delay", "160", "sign"}, 0, 160, ""},
        {{"--sck-delay=0x10", "sign"}, 0, 16, ""},
        {{"--sck-delay", "1000000"}, 0, 1000000, ""},
        {{"--sck-delay", "1000001"}, 1, 0,
         "--sck-delay: '1000001' is neither auto nor a number of microseconds from 0 to 1000000"},
        {{"--sck-delay", "-1"}, 1, 0, "--sck-delay: '-1' is neither auto nor a number of microseconds from 0 to 1000000"},
        {{"--sck-delay", "5us"}, 1, 0, "--sck-delay: '5us' is neither auto nor a number of microseconds from 0 to 1000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        int first = 0;
        std::string error;
        EXPECT_EQ(parse(c.words, first, error), c.status);
        EXPECT_EQ(error, c.says);
        EXPECT_EQ(shared_options.sck_delay_us, c.us);
    }
}

TEST(options, SupplyIsVoltsWithinTheChipsRange)
{
    const struct {
        const char* value;
        uint32_t millivolts;  // 0: refused
    } cases[] = {
        {"5", 5000},     {"5.0", 5000},  {"3.3", 3300},  {"4.75", 4750}, {"2.7", 2700},
        {"6.000", 6000}, {"02.7", 2700},  {"2.699", 0},   {"6.001", 0},   {"3.2", 3200},
        {"", 0},         {"3.", 0},      {".5", 0},      {"3,3", 0},     {"3.3V", 0},
        {"-3.3", 0},     {"3.3000", 0},  {"0x5", 0},     {"4 ", 0},      {"100", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        int first = 0;
        std::string error;
        const int status = parse({std::string("--supply=") + c.value, "sign"}, first, error);
        EXPECT_EQ(status, c.millivolts == 0 ? 1 : 0);
        if (c.millivolts != 0)
            EXPECT_EQ(shared_options.supply_mv, c.millivolts);
        else
            EXPECT_EQ(error, std::string("--supply: '") + c.value + "' is not a voltage from 2.7 to 6.0");
    }
    int first = 0;
    std::string error;
    ASSERT_EQ(parse({"sign"}, first, error), 0);
    EXPECT_EQ(shared_options.supply_mv, 5000u) << "5 V unless told";
}

// --fuses LOW[,HIGH[,EXT]] names the bytes it gives, an empty field none;
// --lock one byte.
TEST(options, FusesAndLockAreBytesForProgram)
{
    const struct {
        const char* option;
        const char* value;
        const char* given;  // "lhx" for the fuses named, "k" for the lock byte; "" refused
        const char* error;
    } cases[] = {
        {"--fuses", "0xE2", "l", ""},
        {"--fuses", "0xE2,0xD7,0xFE", "lhx", ""},
        {"--fuses", ",0xD7", "h", ""},
        {"--fuses", ",,255", "x", ""},
        {"--fuses", "256", "", "--fuses: '256' is no fuse byte (0 to 0xFF); LOW[,HIGH[,EXT]]"},
        {"--fuses", "0xE2,x", "", "--fuses: 'x' is no fuse byte (0 to 0xFF); LOW[,HIGH[,EXT]]"},
        {"--fuses", "1,2,3,4", "", "--fuses: '1,2,3,4' names more than three fuse bytes; LOW[,HIGH[,EXT]]"},
        {"--lock", "0xFC", "k", ""},
        {"--lock", "-1", "", "--lock: '-1' is no lock byte (0 to 0xFF)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        int first = 0;
        std::string error;
        const int status = parse({c.option, c.value, "program"}, first, error);
        EXPECT_EQ(status, *c.given == '\0' ? 1 : 0);
        EXPECT_EQ(error, c.error);
        if (status != 0)
            continue;
        const std::string given = c.given;
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(shared_options.fuses_given[i], given.find("lhx"[i]) != std::string::npos) << i;
        EXPECT_EQ(shared_options.lock_given, given == "k");
    }
}

}  // namespace

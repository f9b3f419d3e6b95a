// libFuzzer clears the counters in this section before each input and reads
// them after it, as it does its own coverage counters.
#include "run_features.hpp"

#include <cstdint>
#include <sstream>

namespace {

constexpr size_t FEATURE_COUNT = 4096;

__attribute__((section("__libfuzzer_extra_counters"))) uint8_t features[FEATURE_COUNT];

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A token that only carries a value: hexadecimal digits, or 0x and digits.
bool is_value(const std::string& token)
{
    if (token.rfind("0x", 0) == 0)
        return true;
    for (char c : token)
        if (!is_hex_digit(c))
            return false;
    return true;
}

// The kind of a line: its words, without values, digits or quoted parts.
// The event log's "<ms> ms" stamp goes with the values.
std::string line_kind(const std::string& line)
{
    std::istringstream tokens(line.substr(0, line.find('"')));
    std::string token;
    std::string kind;
    while (tokens >> token) {
        if (is_value(token) || token == "ms")
            continue;
        for (char c : token)
            if (c < '0' || c > '9')
                kind.push_back(c);
        kind.push_back(' ');
    }
    return kind;
}

void count(const std::string& kind)
{
    uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : kind)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    uint8_t& counter = features[hash % FEATURE_COUNT];
    if (counter < UINT8_MAX)
        ++counter;
}

void count_lines(const std::string& text, const char* stream)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        count(stream + line_kind(line));
}

}  // namespace

void run_features_note(int status, const std::string& out, const std::string& err)
{
    count("status " + std::to_string(status));
    count_lines(out, "out ");
    count_lines(err, "err ");
}

// The simulator's account of what happened on the chip's side, one line per
// event stamped with its virtual time: on stderr with --log, kept for tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class event_log {
public:
    // `out` receives each line as it happens (nullptr: nowhere); with `keep`
    // the lines are also kept for lines().
    explicit event_log(std::FILE* out = nullptr, bool keep = false);

    void note(uint64_t time_ns, const std::string& text);
    // False when notes go nowhere: a line need not be built at all.
    bool wanted() const { return out != nullptr || keep; }
    const std::vector<std::string>& lines() const { return kept; }

private:
    std::FILE* out;
    bool keep;
    std::vector<std::string> kept;
};

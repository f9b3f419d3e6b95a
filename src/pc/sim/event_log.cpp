// Stamping, printing and keeping the simulator's event lines.
#include "pc/sim/event_log.hpp"

event_log::event_log(std::FILE* stream, bool keep_notes) : out(stream), keep(keep_notes) {}

void event_log::note(uint64_t time_ns, const std::string& text)
{
    if (!wanted())
        return;
    // Milliseconds with six decimals: every nanosecond shows.
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%10llu.%06llu ms  ",
                  static_cast<unsigned long long>(time_ns / 1000000),
                  static_cast<unsigned long long>(time_ns % 1000000));
    std::string line = stamp + text;
    if (out != nullptr) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
    }
    if (keep)
        kept.push_back(line);
}

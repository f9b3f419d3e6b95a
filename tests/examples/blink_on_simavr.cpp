// The example program as simavr runs it: the image avra assembled, on
// simavr's ATtiny2313 core (the AT90S1200's pin- and register-compatible
// successor: DDRB and PORTB at the same addresses) at 4 MHz. PB0 must go
// high at once and then toggle every 0.5 s within 0.1 %, as the example's
// README says: the claim checked by a simulator this project did not write.
//
// Usage: blink_on_simavr IMAGE.hex
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <avr_ioport.h>
#include <sim_avr.h>
#include <sim_hex.h>

// simavr's own HEX reader leaves one buffer behind; under LeakSanitizer that
// is the library's, not a fault of the program checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:read_ihex_chunks\n"; }

namespace {

constexpr uint32_t CLOCK_HZ = 4000000;
constexpr uint64_t HALF_PERIOD = CLOCK_HZ / 2;
constexpr uint64_t TOLERANCE = HALF_PERIOD / 1000;
constexpr uint64_t RUN_CYCLES = 5ull * CLOCK_HZ;
// The first instructions set PB0 up as an output and drive it high.
constexpr uint64_t FIRST_HIGH_BY = 16;

struct pin_change {
    uint64_t cycle;
    bool level;
};

avr_t* avr = nullptr;
std::vector<pin_change> changes;

void pb0_changed(avr_irq_t*, uint32_t value, void*)
{
    const bool level = value != 0;
    if (changes.empty() ? level : level != changes.back().level)
        changes.push_back({avr->cycle, level});
}

int check_changes()
{
    if (changes.empty() || !changes[0].level || changes[0].cycle > FIRST_HIGH_BY) {
        std::fprintf(stderr, "blink_on_simavr: PB0 did not go high within %llu cycles\n",
                     static_cast<unsigned long long>(FIRST_HIGH_BY));
        return 1;
    }
    int failures = 0;
    for (size_t i = 1; i < changes.size(); ++i) {
        const uint64_t gap = changes[i].cycle - changes[i - 1].cycle;
        const bool good = gap + TOLERANCE >= HALF_PERIOD && gap <= HALF_PERIOD + TOLERANCE;
        std::printf("PB0 %s after %llu cycles (%.6f s)%s\n", changes[i].level ? "high" : "low ",
                    static_cast<unsigned long long>(gap), static_cast<double>(gap) / CLOCK_HZ,
                    good ? "" : ": not 0.5 s within 0.1 %");
        failures += good ? 0 : 1;
    }
    const size_t expected = RUN_CYCLES / HALF_PERIOD;
    if (changes.size() < expected) {
        std::fprintf(stderr, "blink_on_simavr: %zu changes of PB0 in %llu cycles, expected %zu\n",
                     changes.size(), static_cast<unsigned long long>(RUN_CYCLES), expected);
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: blink_on_simavr IMAGE.hex\n");
        return 2;
    }
    avr = avr_make_mcu_by_name("attiny2313");
    if (avr == nullptr) {
        std::fprintf(stderr, "blink_on_simavr: simavr has no attiny2313 core\n");
        return 1;
    }
    avr_init(avr);
    avr->frequency = CLOCK_HZ;
    uint32_t size = 0;
    uint32_t start = 0;
    uint8_t* image = read_ihex_file(argv[1], &size, &start);
    if (image == nullptr || size == 0) {
        std::fprintf(stderr, "blink_on_simavr: simavr cannot read %s\n", argv[1]);
        return 1;
    }
    avr_loadcode(avr, image, size, start);
    std::free(image);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), 0), pb0_changed,
                            nullptr);
    while (avr->cycle < RUN_CYCLES) {
        const int state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed) {
            std::fprintf(stderr, "blink_on_simavr: the core stopped at cycle %llu\n",
                         static_cast<unsigned long long>(avr->cycle));
            return 1;
        }
    }
    avr_terminate(avr);
    return check_changes();
}

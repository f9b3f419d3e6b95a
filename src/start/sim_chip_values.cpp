// The simulated chip's clock, supply and grade options, kept as given until
// the part in the socket is known (--chip-part may come after them), then
// judged by its rows.
#include "start/sim_chip_values.hpp"

#include <cstdint>

#include "cli/command_table.hpp"
#include "cli/option_values.hpp"

namespace {

// The lowest voltage the datasheet tabulates, where writes and erases take longest.
constexpr const char* SLOW_CHIP_SUPPLY = "3.2";

constexpr int32_t CHIP_CLOCK_MIN_HZ = 32768;  // a watch crystal

// The chip's clock, supply and grade as given, each judged by the part in
// the socket once it is known (--chip-part may come after them).
struct chip_values {
    std::string clock;
    std::string supply;
    std::string grade;
    bool clock_given = false;
    bool supply_given = false;
    bool grade_given = false;
};
chip_values given_chip;

}  // namespace

int set_chip_clock(shared_options_record&, const std::string& value, std::string&)
{
    given_chip.clock = value;
    given_chip.clock_given = true;
    return 0;
}

int set_chip_grade(shared_options_record&, const std::string& value, std::string&)
{
    given_chip.grade = value;
    given_chip.grade_given = true;
    return 0;
}

int set_chip_supply(shared_options_record&, const std::string& value, std::string&)
{
    given_chip.supply = value;
    given_chip.supply_given = true;
    return 0;
}

// Up to the part's fastest grade, from its lowest supply, one of its grades.
int chip_values_judge(sim_config& config, std::string& error)
{
    const sim_part& part = *config.chip_part;
    int32_t number = 0;
    if (given_chip.clock_given) {
        const uint32_t top = sim_part_top_clock(part);
        if (!whole_number(given_chip.clock.c_str(), number) || number < CHIP_CLOCK_MIN_HZ ||
            static_cast<uint32_t>(number) > top) {
            error = "--chip-clock: '" + given_chip.clock + "' is not a clock in Hz from 32768 to " +
                    std::to_string(top);
            return 1;
        }
        config.chip_clock_hz = static_cast<uint32_t>(number);
    }
    if (given_chip.supply_given && option_supply("--chip-supply", given_chip.supply, sim_part_lowest_supply(part),
                                                 config.chip_supply_mv, error) != 0)
        return 1;
    if (given_chip.grade_given) {
        if (!whole_number(given_chip.grade.c_str(), number) || number <= 0 ||
            sim_part_grade(part, static_cast<unsigned>(number)) == nullptr) {
            error = "--chip-grade: '" + given_chip.grade + "' is " + sim_part_grade_numbers(part);
            return 1;
        }
        config.chip_grade = static_cast<unsigned>(number);
    }
    return 0;
}

void chip_values_clear() { given_chip = chip_values{}; }

int set_slow_chip(shared_options_record&, const std::string&, std::string&)
{
    given_chip.supply = SLOW_CHIP_SUPPLY;
    given_chip.supply_given = true;
    return 0;
}

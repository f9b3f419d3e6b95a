// The trap's environment: defaults, each variable taken, and each bad value
// refused with one line that names the variable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/sim/chip_file.hpp"
#include "pc/trap/trap_config.hpp"

namespace {

TEST(trap_config, nothing_set_gives_the_simulators_defaults_at_0x378)
{
    trap_config config;
    std::string error;
    ASSERT_EQ(trap_config_parse({}, config, error), 0) << error;
    EXPECT_TRUE(config.models.adapter);
    EXPECT_EQ(config.models.adapter_base, 0x378);
    EXPECT_TRUE(config.models.chip);
    EXPECT_EQ(config.models.chip_clock_hz, sim_config{}.chip_clock_hz);
    EXPECT_EQ(config.models.short_sck_after, NO_FAULT);
    EXPECT_EQ(config.models.pull_chip_after, NO_FAULT);
    EXPECT_EQ(config.models.chip_supply_mv, sim_config{}.chip_supply_mv);
    EXPECT_EQ(config.chip_path, chip_file_default_path());
    EXPECT_TRUE(config.chip_default);
    EXPECT_EQ(config.log_path, "");
}

TEST(trap_config, each_variable_is_taken)
{
    trap_environment env;
    env.base = "0x278";
    env.chip = "chip.state";
    env.log = "chip.log";
    env.fault = " --short-sck-after 145\t--pull-chip-after=7\n--slow-chip --no-chip --chip-clock 32768 --chip-grade 12 ";
    trap_config config;
    std::string error;
    ASSERT_EQ(trap_config_parse(env, config, error), 0) << error;
    EXPECT_EQ(config.models.adapter_base, 0x278);
    EXPECT_EQ(config.chip_path, "chip.state");
    EXPECT_FALSE(config.chip_default);
    EXPECT_EQ(config.log_path, "chip.log");
    EXPECT_EQ(config.models.short_sck_after, 145u);
    EXPECT_EQ(config.models.pull_chip_after, 7u);
    EXPECT_EQ(config.models.chip_supply_mv, 3200u);
    EXPECT_EQ(config.models.chip_grade, 12u);
    EXPECT_FALSE(config.models.chip);
    EXPECT_EQ(config.models.chip_clock_hz, 32768u);
}

TEST(trap_config, the_fault_variable_takes_the_part_in_the_socket)
{
    trap_environment env;
    trap_config config;
    std::string error;
    ASSERT_EQ(trap_config_parse(env, config, error), 0) << error;
    EXPECT_STREQ(config.models.chip_part->name, "at90s1200");
    env.fault = "--chip-part ATtiny12";
    ASSERT_EQ(trap_config_parse(env, config, error), 0) << error;
    EXPECT_STREQ(config.models.chip_part->name, "attiny12");
}

TEST(trap_config, the_fault_variable_takes_the_adapters_cable)
{
    trap_environment env;
    trap_config config;
    std::string error;
    ASSERT_EQ(trap_config_parse(env, config, error), 0) << error;
    EXPECT_STREQ(config.models.chip_cable->name, "default");
    env.fault = "--chip-cable DAPA --miso-low";
    ASSERT_EQ(trap_config_parse(env, config, error), 0) << error;
    EXPECT_STREQ(config.models.chip_cable->name, "dapa");
    EXPECT_TRUE(config.models.miso_low);
}

TEST(trap_config, base_none_is_a_port_without_the_adapter)
{
    trap_environment env;
    env.base = "none";
    trap_config config;
    std::string error;
    ASSERT_EQ(trap_config_parse(env, config, error), 0) << error;
    EXPECT_FALSE(config.models.adapter);
    EXPECT_EQ(config.models.adapter_base, 0x378);
}

TEST(trap_config, bad_values_are_refused_naming_the_variable)
{
    const struct {
        const char* base;
        const char* chip;
        const char* log;
        const char* fault;
        std::string error;
    } cases[] = {
        {"0x1000g", nullptr, nullptr, nullptr,
         "LPT1200_TRAP_BASE: --adapter: '0x1000g' is neither none nor a port address from 1 to 0xFFFF"},
        {"0", nullptr, nullptr, nullptr,
         "LPT1200_TRAP_BASE: --adapter: '0' is neither none nor a port address from 1 to 0xFFFF"},
        {nullptr, "", nullptr, nullptr, "LPT1200_TRAP_CHIP: the file name is empty"},
        {nullptr, nullptr, "", nullptr, "LPT1200_TRAP_LOG: the file name is empty"},
        {nullptr, nullptr, nullptr, "--short-sck-after x",
         "LPT1200_TRAP_FAULT: --short-sck-after: 'x' is not a number of edges from 0 on"},
        {nullptr, nullptr, nullptr, "--chip-clock 1000",
         "LPT1200_TRAP_FAULT: --chip-clock: '1000' is not a clock in Hz from 32768 to 12000000"},
        {nullptr, nullptr, nullptr, "--chip-grade 8", "LPT1200_TRAP_FAULT: --chip-grade: '8' is neither 4 nor 12"},
        {nullptr, nullptr, nullptr, "--pull-chip-after",
         "LPT1200_TRAP_FAULT: --pull-chip-after needs a value"},
        {nullptr, nullptr, nullptr, "--slow-chip=1", "LPT1200_TRAP_FAULT: --slow-chip takes no value"},
        {nullptr, nullptr, nullptr, "--io-time 5",
         "LPT1200_TRAP_FAULT: '--io-time' is not a fault option (--short-sck-after N, "
         "--pull-chip-after N, --lose-sck-after N, --flip-miso-after N, --miso-low, --slow-chip, "
         "--no-chip, --chip-clock HZ, --chip-supply V, --chip-grade 4|12, --chip-part NAME, --chip-cable NAME, "
         "--chip-sequence FILE[:FAULT...])"},
        {nullptr, nullptr, nullptr, "--slow-chip sign",
         "LPT1200_TRAP_FAULT: 'sign' is not a fault option (--short-sck-after N, "
         "--pull-chip-after N, --lose-sck-after N, --flip-miso-after N, --miso-low, --slow-chip, "
         "--no-chip, --chip-clock HZ, --chip-supply V, --chip-grade 4|12, --chip-part NAME, --chip-cable NAME, "
         "--chip-sequence FILE[:FAULT...])"},
        {nullptr, nullptr, nullptr, "-- --slow-chip",
         "LPT1200_TRAP_FAULT: '--' is not a fault option (--short-sck-after N, "
         "--pull-chip-after N, --lose-sck-after N, --flip-miso-after N, --miso-low, --slow-chip, "
         "--no-chip, --chip-clock HZ, --chip-supply V, --chip-grade 4|12, --chip-part NAME, --chip-cable NAME, "
         "--chip-sequence FILE[:FAULT...])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        trap_config config;
        std::string error;
        EXPECT_EQ(trap_config_parse({c.base, c.chip, c.log, c.fault}, config, error), 1);
        EXPECT_EQ(error, c.error);
    }
}

// Each worker of a batch on several ports asks for its own port first: it
// gets that base's adapter, chip file and log, and its share of the sequence.
TEST(trap_config, a_list_of_bases_gives_each_process_the_one_it_asks_for)
{
    trap_environment env;
    env.base = "0x278,0x3BC";
    env.chip = "port.chip";
    env.log = "events.log";
    env.fault = "--chip-sequence a.chip --chip-sequence b.chip --chip-sequence c.chip";
    const struct {
        unsigned long first;
        uint16_t base;
        const char* suffix;
        std::vector<std::string> chips;
    } cases[] = {
        {0x3BC, 0x3BC, ".0x3bc", {"b.chip"}},
        {0x278, 0x278, ".0x278", {"a.chip", "c.chip"}},
        {0x100, 0x278, ".0x278", {"a.chip", "c.chip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        trap_config config;
        std::string error;
        ASSERT_EQ(trap_config_parse(env, config, error), 0) << error;
        trap_config_choose(config, c.first, 3);
        EXPECT_EQ(config.models.adapter_base, c.base);
        EXPECT_EQ(config.chip_path, std::string("port.chip") + c.suffix);
        EXPECT_EQ(config.log_path, std::string("events.log") + c.suffix);
        std::vector<std::string> chips;
        for (const sequence_chip& chip : config.sequence.chips)
            chips.push_back(chip.path);
        EXPECT_EQ(chips, c.chips);
    }
    env.base = "0x278,none";
    trap_config config;
    std::string error;
    EXPECT_EQ(trap_config_parse(env, config, error), 1);
    EXPECT_EQ(error, "LPT1200_TRAP_BASE: a list of bases holds none");
}

}  // namespace

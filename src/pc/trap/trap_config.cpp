// LPT1200_TRAP_BASE takes what the simulator's --adapter takes and
// LPT1200_TRAP_FAULT the simulator's options for the chip and the wires, so
// both are read by the simulator's own parser and say what it says.
#include "pc/trap/trap_config.hpp"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "pc/sim/chip_file.hpp"
#include "pc/status.hpp"
#include "pc/text.hpp"
#include "start/sim_options.hpp"

namespace {

constexpr uint16_t DEFAULT_BASE = 0x378;

// The simulator's options that LPT1200_TRAP_FAULT takes; whether each takes
// a value, and its name, are what the simulator's own rows say.
constexpr const char* FAULT_OPTIONS[] = {"--short-sck-after", "--pull-chip-after", "--lose-sck-after",
                                         "--flip-miso-after", "--miso-low",        "--slow-chip",
                                         "--no-chip",         "--chip-clock",      "--chip-supply",
                                         "--chip-grade",      "--chip-part",       "--chip-cable",
                                         "--chip-sequence"};

bool is_fault_option(const std::string& name)
{
    for (const char* fault : FAULT_OPTIONS)
        if (name == fault)
            return true;
    return false;
}

// "--short-sck-after N, --pull-chip-after N, --slow-chip, ...".
std::string fault_option_list()
{
    std::string list;
    for (const char* fault : FAULT_OPTIONS) {
        const char* value_name = nullptr;
        sim_option_value_name(fault, value_name);
        list += std::string(list.empty() ? "" : ", ") + fault;
        if (value_name != nullptr)
            list += std::string(" ") + value_name;
    }
    return list;
}

int variable_failed(std::string& error, const char* variable, const std::string& text)
{
    return status_failed(error, std::string(variable) + ": " + text);
}

std::vector<std::string> split_words(const std::string& text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t\n", at)) != std::string::npos) {
        const size_t end = text.find_first_of(" \t\n", at);
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// Runs the simulator's parser on `words` as its options; `parsed` holds
// what they set, the simulator's defaults elsewhere.
int parse_as_options(const std::vector<std::string>& words, sim_options& parsed, std::string& error)
{
    std::vector<std::string> args = {"lpt1200-port-trap"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    return sim_options_parse(static_cast<int>(argv.size()), argv.data(), parsed, error);
}

// Every word is a fault option or the value of the one before it.
int check_fault_words(const std::vector<std::string>& words, std::string& error)
{
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string name = words[i].substr(0, words[i].find('='));
        const char* value_name = nullptr;
        if (!is_fault_option(name) || !sim_option_value_name(name, value_name)) {
            error = "'" + name + "' is not a fault option (" + fault_option_list() + ")";
            return 1;
        }
        if (value_name != nullptr && name.size() == words[i].size())
            ++i;
    }
    return 0;
}

int parse_one_base(const std::string& value, sim_config& models, std::string& error)
{
    sim_options parsed;
    if (parse_as_options({"--adapter", value}, parsed, error) != 0)
        return variable_failed(error, "LPT1200_TRAP_BASE", error);
    models.adapter = parsed.config.adapter;
    // none names no port: the port without the adapter is the default's.
    if (parsed.config.adapter_base != 0)
        models.adapter_base = parsed.config.adapter_base;
    return 0;
}

// A list is of addresses alone: each of its processes has an adapter.
int parse_base(const char* value, trap_config& config, std::string& error)
{
    config.models.adapter_base = DEFAULT_BASE;
    if (value == nullptr)
        return 0;
    const std::string text = value;
    if (text.find(',') == std::string::npos)
        return parse_one_base(text, config.models, error);
    size_t start = 0;
    for (size_t comma = 0; comma != std::string::npos; start = comma + 1) {
        comma = text.find(',', start);
        if (parse_one_base(text.substr(start, comma - start), config.models, error) != 0)
            return 1;
        if (!config.models.adapter)
            return variable_failed(error, "LPT1200_TRAP_BASE", "a list of bases holds none");
        config.bases.push_back(config.models.adapter_base);
    }
    config.models.adapter_base = config.bases.front();
    return 0;
}

std::string own_file(const std::string& path, uint16_t base)
{
    std::string suffix = hex_text(base, 3);
    for (char& c : suffix)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path.empty() ? path : path + ".0x" + suffix;
}

int parse_faults(const char* value, trap_config& config, std::string& error)
{
    if (value == nullptr)
        return 0;
    const std::vector<std::string> words = split_words(value);
    sim_options options;
    if (check_fault_words(words, error) != 0 || parse_as_options(words, options, error) != 0)
        return variable_failed(error, "LPT1200_TRAP_FAULT", error);
    config.sequence = options.sequence;
    const sim_config& parsed = options.config;
    sim_config& models = config.models;
    models.chip = parsed.chip;
    models.chip_clock_hz = parsed.chip_clock_hz;
    models.short_sck_after = parsed.short_sck_after;
    models.pull_chip_after = parsed.pull_chip_after;
    models.lose_sck_after = parsed.lose_sck_after;
    models.miso_low = parsed.miso_low;
    models.flip_miso_after = parsed.flip_miso_after;
    models.chip_supply_mv = parsed.chip_supply_mv;
    models.chip_grade = parsed.chip_grade;
    models.chip_part = parsed.chip_part;
    models.chip_cable = parsed.chip_cable;
    return 0;
}

int parse_file(const char* value, const char* variable, std::string& path, std::string& error)
{
    if (value != nullptr && value[0] == '\0')
        return variable_failed(error, variable, "the file name is empty");
    if (value != nullptr)
        path = value;
    return 0;
}

}  // namespace

trap_environment trap_environment_read()
{
    return {std::getenv("LPT1200_TRAP_BASE"), std::getenv("LPT1200_TRAP_CHIP"),
            std::getenv("LPT1200_TRAP_LOG"), std::getenv("LPT1200_TRAP_FAULT")};
}

int trap_config_parse(const trap_environment& env, trap_config& config, std::string& error)
{
    config = trap_config{};
    if (parse_base(env.base, config, error) != 0 ||
        parse_faults(env.fault, config, error) != 0 ||
        parse_file(env.chip, "LPT1200_TRAP_CHIP", config.chip_path, error) != 0 ||
        parse_file(env.log, "LPT1200_TRAP_LOG", config.log_path, error) != 0)
        return 1;
    config.chip_default = env.chip == nullptr;
    if (config.chip_default)
        config.chip_path = chip_file_default_path();
    return 0;
}

void trap_config_choose(trap_config& config, unsigned long first, unsigned long count)
{
    if (config.bases.size() < 2)
        return;
    size_t index = 0;
    for (size_t i = 0; i < config.bases.size(); ++i)
        if (config.bases[i] >= first && config.bases[i] - first < count) {
            index = i;
            break;
        }
    const uint16_t base = config.bases[index];
    config.models.adapter_base = base;
    config.chip_path = own_file(config.chip_path, base);
    config.log_path = own_file(config.log_path, base);
    std::vector<sequence_chip> own;
    for (size_t i = index; i < config.sequence.chips.size(); i += config.bases.size())
        own.push_back(config.sequence.chips[i]);
    config.sequence.chips = own;
    config.bases.clear();
}

// A port is named by its LPT number or its address, as the port word names
// it; each worker is then told its port by address, so that every worker's
// log lines name the port alike.
#include "cli/batch_ports.hpp"

#include "cli/command_table.hpp"
#include "pc/text.hpp"

namespace {

constexpr unsigned TABLE_PORTS = 4;

std::vector<std::string> items_of(const std::string& value)
{
    std::vector<std::string> items(1);
    for (char c : value) {
        if (c == ',')
            items.emplace_back();
        else
            items.back() += c;
    }
    return items;
}

bool table_number(const std::string& item) { return item.size() == 1 && item[0] >= '1' && item[0] <= '4'; }

bool address_of(std::string item, uint16_t& base)
{
    lower_case(item.data());
    int32_t value = 0;
    if (item.rfind("0x", 0) != 0 || !whole_number(item.c_str(), value) || value <= 0 || value > 0xFFFF)
        return false;
    base = static_cast<uint16_t>(value);
    return true;
}

std::string table_text(const std::array<uint16_t, 4>& table)
{
    std::string text;
    for (unsigned n = 1; n <= TABLE_PORTS; ++n)
        text.append(n > 1 ? ", LPT" : "LPT").append(std::to_string(n)).append(" ").append(hex_text(table[n - 1], 4));
    return text;
}

// The item's port; `problem` says why it is none.
batch_port port_of(const std::string& item, const std::array<uint16_t, 4>& table, std::string& problem)
{
    uint16_t base = 0;
    if (!table_number(item)) {
        address_of(item, base);
        return {base, "0x" + hex_text(base, 3)};
    }
    const std::string label = "LPT" + item;
    base = table[static_cast<unsigned>(item[0] - '1')];
    if (base == 0)
        problem = label + " is not in the port table (" + table_text(table) + ")";
    return {base, label};
}

// Why the words after the options are no batch on the ports alone; empty
// when they are.
std::string words_problem(const shared_options_record& options, int argc, char* const* argv, int first)
{
    if (first >= argc)
        return "it is for batch, and no command was given";
    std::string word = argv[first];
    lower_case(word.data());
    const char c = word[0];
    if ((c >= '0' && c <= '9') || c == '*' || c == '?')
        return "the port word '" + std::string(argv[first]) + "' names a port too: the ports go in --ports alone";
    if (command_find(word.c_str()) != command_find("batch"))
        return "only batch takes it, not '" + std::string(argv[first]) + "'";
    if (options.jsonl)
        return "--format jsonl is one stream of JSON lines, which the ports cannot share (--batch-log "
               "keeps a line per chip)";
    if (options.batch.serial.given && options.batch.log.empty())
        return "--serial needs --batch-log, whose counter file the ports share";
    return {};
}

std::string named_twice(const batch_port& one, const batch_port& other)
{
    if (one.label == other.label)
        return one.label + " is named twice";
    return one.label + " and " + other.label + " are the same port, 0x" + hex_text(one.base, 3);
}

}  // namespace

int option_ports(std::string& ports, const std::string& value, std::string& error)
{
    const std::vector<std::string> items = items_of(value);
    if (items.size() > BATCH_MOST_PORTS) {
        error = "--ports: '" + value + "': at most " + std::to_string(BATCH_MOST_PORTS) + " ports";
        return 1;
    }
    for (const std::string& item : items) {
        uint16_t base = 0;
        if (table_number(item) || address_of(item, base))
            continue;
        error = "--ports: '" + value + "': '" + item + "' is neither 1 to 4 (LPT1 to LPT4) nor an address 0x<hex>";
        return 1;
    }
    ports = value;
    return 0;
}

int batch_ports_check(const shared_options_record& options, const std::array<uint16_t, 4>& table, int argc,
                      char* const* argv, int first, std::vector<batch_port>& ports, std::string& error)
{
    ports.clear();
    std::string problem = words_problem(options, argc, argv, first);
    for (const std::string& item : items_of(options.ports)) {
        if (!problem.empty())
            break;
        const batch_port port = port_of(item, table, problem);
        for (const batch_port& before : ports)
            if (problem.empty() && before.base == port.base)
                problem = named_twice(before, port);
        ports.push_back(port);
    }
    if (problem.empty())
        return 0;
    error = "--ports: " + problem;
    return 1;
}

std::vector<char*> batch_port_words(const batch_port& port, int argc, char** argv, int first)
{
    // The worker's own, for the rest of its process.
    static std::string word;
    word = "0x" + hex_text(port.base, 3);
    std::vector<char*> words = {argv[0], word.data()};
    for (int i = first; i < argc; ++i)
        words.push_back(argv[i]);
    words.push_back(nullptr);
    return words;
}

std::string batch_port_file(const std::string& path, const batch_port& port)
{
    std::string suffix = port.label;
    lower_case(suffix.data());
    return path + "." + suffix;
}

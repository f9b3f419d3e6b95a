// No port is probed: whatever address the table or the user gives is taken;
// a missing adapter shows only when the clock does not read back.
#include "cli/port_select.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command_table.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "link/port_lines.hpp"
#include "pc/adapter_driver.hpp"
#include "pc/text.hpp"

namespace {

// The usage text around the commands' own lines, which the command table
// gives.
const char* const USAGE_HEAD =
    "\n  <port>:  ? | n | 0x<hexnum> | *"
    "\n     ?: all LPTs info"
    "\n     n: use LPT num = 1|2|3|4"
    "\n     0x<hexnum>: set base address LPT"
    "\n     * or nothing: first available LPT"
    "\n  <command>: ERase,EE,WF,WE,RF,RE,VF,VE,LW,LR,Sign,Check,RST";
const char* const USAGE_DEFAULTS =
    "\n  default values: <adr0>=0, <num>=min(MEMSIZE-<adr0>,size(<infile>))\n";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

uint16_t first_available_port()
{
    for (unsigned n = 1; n <= 4; ++n)
        if (port_table_entry(n) != 0)
            return port_table_entry(n);
    return 0;
}

// An I/O address has 16 bits: a larger one is none, not its low bits.
uint16_t typed_address(const char* word)
{
    const int32_t value = parse_number(word);
    return value > 0 && value <= 0xFFFF ? static_cast<uint16_t>(value) : 0;
}

// A typed address ("0x" anywhere) or an LPT number (the first of 1 to 4).
uint16_t numbered_port(const char* word)
{
    if (std::strstr(word, "0x") != nullptr)
        return typed_address(word);
    const char* digit = std::strpbrk(word, "1234");
    return digit == nullptr ? 0 : port_table_entry(static_cast<unsigned>(*digit - '0'));
}

std::string table_text()
{
    std::string text;
    for (unsigned n = 1; n <= 4; ++n)
        text += (n > 1 ? ", LPT" : "LPT") + std::to_string(n) + " " + hex_text(port_table_entry(n), 4);
    return text;
}

// Why the word chose no port, and what the platform suggests for a table
// that lacks it (`advice`, nullptr for nothing).
void report_no_port(const char* word, const char* advice)
{
    const char* digit = std::strpbrk(word, "1234");
    if (is_digit(word[0]) && std::strstr(word, "0x") != nullptr) {
        const int32_t value = parse_number(word);
        report_reason(value > 0xFFFF || value < 0 ? std::string(word) + " is not an I/O address"
                                                  : std::string("0x0000 is not a port address"));
        return;
    }
    if (is_digit(word[0]) && digit == nullptr) {
        report_reason(std::string("'") + word + "' names none of LPT1 to LPT4");
        return;
    }
    std::string text = is_digit(word[0]) ? std::string("LPT") + *digit + " is not in the port table"
                                         : std::string("the port table holds no port");
    text += " (" + table_text() + ")";
    if (advice != nullptr)
        text += "; " + std::string(advice);
    report_reason(text);
}

}  // namespace

uint16_t port_for_word(const char* word)
{
    if (word[0] == '?')
        return 0;
    return is_digit(word[0]) ? numbered_port(word) : first_available_port();
}

uint16_t port_of_run(int argc, char* const* argv)
{
    if (argc < 2)
        return 0;
    std::string first = argv[1];
    lower_case(first.data());
    return port_for_word(first.c_str());
}

uint16_t select_port(const char* word, const char* advice, lpt_port_record& port)
{
    if (word[0] == '?') {
        list_ports();
        return 0;
    }
    const uint16_t base = port_for_word(word);
    if (base == 0) {
        report_fatal("\n\tError: port is not detected\n");
        report_no_port(word, advice);
        return 0;
    }
    port.data_addr = base;
    port.ctrl_addr = static_cast<uint16_t>(base + 2);
    return base;
}

void list_ports()
{
    const uint16_t bases[] = {port_table_entry(1), port_table_entry(2), port_table_entry(3), port_table_entry(4)};
    report_ports(bases);
}

// JSON lines keep standard output for themselves.
void print_usage(char** argv)
{
    std::FILE* const out = report_json() ? stderr : stdout;
    const char* path = argv[0] != nullptr ? argv[0] : "";
    const char* slash = std::strrchr(path, '\\');
    std::string name = slash != nullptr ? slash + 1 : path;
    lower_case(name.data());
    std::fprintf(out, "  SPI-programmator software for Atmel AT90S1200"
                "\n\n  Use: %s [<port>] <command> [<param> ...]\n",
                name.c_str());
    std::fputs(USAGE_HEAD, out);
    for (const bool added : {false, true})
        for (const cmd_entry& entry : command_table)
            if (entry.usage != nullptr && entry.usage_added == added)
                std::fputs(entry.usage, out);
    std::fputs(USAGE_DEFAULTS, out);
}

// The kernel's secure-execution flag tells a privilege gained at exec from
// the user's own: it is set for set-user-ID, set-group-ID and file
// capabilities, and never for a real root. /proc/ioports shows its addresses
// only to CAP_SYS_ADMIN; a parport's base-addr file is readable by anyone.
#include "pc/linux/port_policy.hpp"

#include <filesystem>
#include <sstream>
#include <sys/auxv.h>
#include <unistd.h>

#include "pc/linux/kernel_files.hpp"
#include "pc/linux/lpt_table.hpp"
#include "pc/linux/parport_claim.hpp"
#include "pc/linux/port_access.hpp"
#include "pc/pc.hpp"
#include "pc/text.hpp"

namespace {

constexpr unsigned LAST_PORT = 0xFFFF;
constexpr unsigned SYSTEM_BOARD_END = 0x00FF;
constexpr unsigned PCI_CONFIG_FIRST = 0x0CF8;
constexpr unsigned PCI_CONFIG_LAST = 0x0CFF;

unsigned last_register(uint16_t base) { return base + PORT_REGISTERS - 1u; }

std::string registers(uint16_t base) { return hex_address(base) + " to " + hex_address(last_register(base)); }


// A port address of one to four hexadecimal digits from `at`; false without one.
bool take_port(const std::string& line, size_t& at, unsigned& value)
{
    const size_t first = at;
    value = 0;
    for (; at < line.size() && digit_value(line[at]) < 16; ++at) {
        if (at - first == 4)
            return false;
        value = value * 16 + static_cast<unsigned>(digit_value(line[at]));
    }
    return at > first;
}

// "  0378-037a : parport0": the range and the name; false for any other line.
bool parse_ioports_line(const std::string& line, unsigned& first, unsigned& last,
                        std::string& name)
{
    size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || !take_port(line, at, first) || line.compare(at, 1, "-") != 0 ||
        !take_port(line, ++at, last) || line.compare(at, 3, " : ") != 0)
        return false;
    name = line.substr(at + 3);
    return true;
}

bool in_bios_table(const std::string& root, uint16_t base)
{
    for (uint16_t entry : bios_lpt_table(root))
        if (entry == base)
            return true;
    return false;
}

// Why everyone is refused the base; empty when no one is.
std::string reserved_reason(uint16_t base)
{
    if (last_register(base) > LAST_PORT)
        return "its three registers would run past the last I/O port, 0xFFFF";
    if (base <= SYSTEM_BOARD_END)
        return "its registers " + registers(base) +
               " lie among the system board's own devices at 0x0 to 0xFF (DMA, interrupt "
               "controllers, timer, keyboard controller, real-time clock)";
    if (base <= PCI_CONFIG_LAST && last_register(base) >= PCI_CONFIG_FIRST)
        return "its registers " + registers(base) +
               " reach the PCI configuration ports 0xCF8 to 0xCFF";
    return "";
}

// The name of the parport range that holds the three registers from `base`;
// empty when none does. A reader without CAP_SYS_ADMIN is shown zeros for
// every address, which hold no port.
std::string parport_holding(const std::string& text, unsigned base)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned first = 0;
        unsigned last = 0;
        std::string name;
        if (parse_ioports_line(line, first, last, name) && name.rfind("parport", 0) == 0 &&
            first <= base && base + PORT_REGISTERS - 1u <= last)
            return name;
    }
    return "";
}

}  // namespace

bool ioports_list_parport(const std::string& text, uint16_t base)
{
    return !parport_holding(text, base).empty();
}

bool ioports_list_extended(const std::string& text, uint16_t base)
{
    const std::string name = parport_holding(text, base);
    return !name.empty() && parport_holding(text, base + LPT_ECR_OFFSET - 2u) == name;
}

bool listed_parallel_port(const std::string& root, uint16_t base)
{
    return !parport_device_for(root, base).empty() ||
           ioports_list_parport(kernel_text(std::filesystem::path(root) / "proc/ioports"), base) ||
           in_bios_table(root, base);
}

bool privileges_from_file() { return getauxval(AT_SECURE) != 0 && getuid() != 0; }

int port_policy_check(const std::string& root, uint16_t base, bool from_file,
                      std::string& message)
{
    std::string reason = reserved_reason(base);
    if (reason.empty() && from_file && !listed_parallel_port(root, base))
        reason = "it is not a parallel port the kernel or the BIOS lists, and installed "
                 "set-user-ID or with file capabilities lpt1200 drives no other (run by root "
                 "it drives any)";
    if (reason.empty())
        return 0;
    message = "refusing the I/O base " + hex_address(base) + ": " + reason;
    return 1;
}

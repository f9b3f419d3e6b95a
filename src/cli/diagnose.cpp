// Each check prints its line and returns 0, or prints what failed and what
// to do and returns 1; the first that fails ends the run. The checks only
// read: the port's registers with what the run drives anyway, the chip with
// probe reads (device/probe.hpp), which no chip out of step can take for a
// write.
#include "cli/diagnose.hpp"

#include <cstdio>
#include <cstdlib>
#include <span>

#include "cli/cable_search.hpp"
#include "cli/command_table.hpp"
#include "cli/diagnose_miso.hpp"
#include "cli/outcome.hpp"
#include "cli/port_select.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "device/parts.hpp"
#include "device/probe.hpp"
#include "device/programming.hpp"
#include "link/cable_lines.hpp"
#include "link/cables.hpp"
#include "link/lean_transfer.hpp"
#include "link/port_lines.hpp"
#include "link/port_mode.hpp"
#include "link/time_base.hpp"
#include "pc/adapter_driver.hpp"
#include "pc/text.hpp"

namespace {

constexpr uint16_t STATUS_REGISTER = 1;
constexpr uint8_t PATTERNS[] = {0x55, 0xAA};
constexpr unsigned TIMED_READS = 1000;
constexpr unsigned LINK_READS = 48;

// What the checks found, for the last line, and what the platform advises
// for a port that is not in its table (nullptr: nothing).
struct findings {
    uint16_t base = 0;
    probe_signature signature{};
    const part_row* part = nullptr;
    uint32_t delay_us = 0;
    const cable_row* cable = nullptr;  // the table's cable the chip answers on, where the run's found none
    const char* port_advice = nullptr;
    port_mode_record port_mode = {false, 0, false};  // as the run found it
};

findings found;

// As the port word gives it, and as the lines name a port.
std::string port_text(uint16_t base) { return "0x" + hex_text(base, 1); }
std::string port_name(uint16_t base) { return "0x" + hex_text(base, 4); }

std::string bytes_text(std::span<const uint8_t> bytes)
{
    std::string text;
    for (uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += hex_text(b, 2);
    }
    return text;
}

void step(const char* name)
{
    step_begin({"diagnose"}, "\n\t%s ... ", name);
    step_string("check", name);
}

// The cause and what to do, after the step's "Error.".
int failed(const std::string& cause)
{
    step_end(1, "Error.\n\t%s", one_line(cause).c_str());
    return 1;
}

// A port whose data register keeps what is written to it.
bool data_reads_back(uint16_t base)
{
    for (uint8_t pattern : PATTERNS) {
        lines_write(base, pattern);
        if (lines_read(base) != pattern)
            return false;
    }
    return true;
}

// Another port in the table that answers, where the adapter may be plugged.
std::string other_port_advice(uint16_t base)
{
    for (unsigned n = 1; n <= 4; ++n) {
        const uint16_t other = port_table_entry(n);
        if (other != 0 && other != base && data_reads_back(other))
            return "; LPT" + std::to_string(n) + " at " + port_name(other) +
                   " answers: try " + program_name() + " " + std::to_string(n) + " diagnose";
    }
    std::string advice = "; check the address: " + program_name() + " '?' lists the port table";
    if (found.port_advice != nullptr)
        advice += std::string(" (") + found.port_advice + ")";
    return advice;
}

int check_access(device_context&)
{
    step("Port access");
    step_end(0, "Ok.");
    return 0;
}

int check_port(device_context&)
{
    step(("Port at " + port_name(found.base)).c_str());
    if (!data_reads_back(found.base))
        return failed("no port answers there: its data register does not keep what is written"
                      " to it; the address is wrong, or the port is off in the BIOS setup" +
                      other_port_advice(found.base));
    // Read with the data lines at the last pattern: a cable's loopback from
    // a data line to Busy could otherwise make a port's status read FF.
    const uint8_t status = lines_read(static_cast<uint16_t>(found.base + STATUS_REGISTER));
    if (status == 0xFF)
        return failed("its status register reads FF, as no port does; the address is wrong" +
                      other_port_advice(found.base));
    step_end(0, "Ok, status %s.", hex_text(status, 2).c_str());
    return 0;
}

// An ECP port's mode as the run found it; the run has set it to PS/2 if it
// had to.
int report_mode(device_context&)
{
    if (!found.port_mode.extended)
        return 0;
    const auto ecr = static_cast<uint16_t>(found.base + LPT_ECR_OFFSET);
    step(("Port mode (ECR at " + port_name(ecr) + ")").c_str());
    step_end(0, "%s%s.", ecr_mode_name(ecr_mode_of(found.port_mode.found)),
                found.port_mode.changed ? ", set to PS/2 for the run and back at its end" : "");
    return 0;
}

// The time of one access, from TIMED_READS reads of the status register.
int measure_access(device_context&)
{
    const auto address = static_cast<uint16_t>(found.base + STATUS_REGISTER);
    const timestamp start = tb_now();
    for (unsigned n = 0; n < TIMED_READS; ++n)
        (void)lines_read(address);
    const ticks spent = tb_now() - start;
    step("Port access time");
    step_end(0, "%.2f us a read.", spent * 1e6 / TICKS_PER_SECOND / TIMED_READS);
    return 0;
}

// A cable with loopbacks is plugged when each follows its data pin.
int check_loops(device_context& device)
{
    const cable_row& cable = cable_in_use();
    const unsigned loop = cable_loops_answer(device.link);
    if (loop == 0) {
        step_end(0, cable.loops[0].out != 0 ? "Ok, SCK reads back, the loopbacks answer." : "Ok, SCK reads back.");
        return 0;
    }
    const std::string cause = "pin " + std::to_string(cable.loops[loop - 1].in) + " does not follow pin " +
                              std::to_string(cable.loops[loop - 1].out) + ", as the loopback of --cable " +
                              cable.name + " would make it";
    found.cable = cable_that_answers(device);
    if (found.cable != nullptr)
        return failed(cause + ", and the chip answers as --cable " + found.cable->name +
                      ": the adapter is wired as that cable, not as this run's");
    return failed(cause + ": that cable is not plugged in there (" + program_name() +
                  " --cable ? lists the cables)");
}

// The port answered: SCK that stays low is the adapter's line.
int check_adapter(device_context& device)
{
    step("Adapter");
    const cable_line& sck = cable_in_use().sck;
    const bool low = line_set_read(device.link, sck, false) == 0;
    const std::string pin = cable_pin_text(sck);
    if (low && line_set_read(device.link, sck, true) == 0)
        return failed("SCK (" + pin + ") does not read back high: the adapter's SCK line is held low (a"
                      " short, or a chip pin driving it); check the adapter, its cable and the"
                      " port's mode (standard or PS/2 in the BIOS setup)");
    if (!low || line_set_read(device.link, sck, false) != 0)
        return failed("SCK (" + pin + ") does not read back low: the line is held high; check the"
                      " adapter and its cable");
    return check_loops(device);
}

int check_chip(device_context& device)
{
    step("Chip");
    probe_set_delay(device, PROBE_SLOWEST_US);
    probe_answer answer{};
    if (probe_read(device, answer) != 0)
        return failed("SCK stopped reading back while the chip was probed: check the adapter");
    if (answer.miso_high_only || answer.miso_low_only) {
        found.cable = cable_that_answers(device);
        return failed(miso_stuck_cause(answer.miso_high_only, cable_in_use().miso, found.cable));
    }
    found.signature = answer.signature;
    step_end(0, "Ok, it answers on MISO.");
    return 0;
}

// The clock the delay found implies: an SCK high phase at the least delay,
// as long as the transfer makes it, lasts just over the part's periods. Empty where they are
// not known.
std::string clock_text(device_context& device, uint32_t delay_us)
{
    const unsigned periods = found.part != nullptr ? found.part->sck_high_clocks
                                                   : default_part().sck_high_clocks;
    if (periods == 0)
        return "";
    const double khz = periods * 1e9 / static_cast<double>(spi_lean_phase_ps(device.link));
    char text[64];
    if (khz >= 1000)
        std::snprintf(text, sizeof text, "%.1f MHz", khz / 1000);
    else
        std::snprintf(text, sizeof text, "%.0f kHz", khz);
    return std::string(": the chip's clock ") + (delay_us == 0 ? "" : "about ") + text +
           (delay_us == 0 ? " or more" : "");
}

int check_clock(device_context& device)
{
    step("Clock");
    found.part = part_by_signature(found.signature);
    uint32_t least = 0;
    const clock_result result = probe_clock(device, found.signature, least);
    if (result == CLOCK_SILENT)
        return failed("SCK stopped reading back during the search: check the adapter");
    if (result == CLOCK_UNSTEADY)
        return failed("the signature does not read the same three times in a row even at"
                      " --sck-delay " + std::to_string(PROBE_SLOWEST_US) +
                      ": a loose contact, an unsteady supply or a chip pulled from its socket;"
                      " check the socket, the supply and the ground");
    found.delay_us = 2 * least;
    step_end(0, "Ok, the signature reads right from --sck-delay %u on%s; use --sck-delay %u.",
                least, clock_text(device, least).c_str(), found.delay_us);
    probe_set_delay(device, found.delay_us);
    return 0;
}

bool read_locked(const probe_signature& signature)
{
    for (unsigned i = 0; i < PROBE_SIGNATURE_BYTES; ++i)
        if (signature[i] != (PROBE_INDEX_FILL | i))
            return false;
    return true;
}

int check_part(device_context&)
{
    step("Part");
    const std::string bytes = bytes_text(found.signature);
    if (read_locked(found.signature))
        return failed("the chip is locked for reading (its signature reads back as the index"
                      " sent, " + bytes + "): only Chip Erase unlocks it, and it erases flash and"
                      " EEPROM: " + program_name() + " erase");
    if (found.part == nullptr)
        return failed("unknown part, signature " + bytes + ": none of the parts this programmer"
                      " knows (" + program_name() + " --part ? lists them); check the chip's type,"
                      " or its supply and wiring");
    step_end(0, "Ok, %s (%s).", found.part->title, bytes.c_str());
    return 0;
}

int check_link(device_context& device)
{
    step("Link");
    const link_result link = probe_link(device, found.signature, LINK_READS);
    if (link.silent)
        return failed("SCK stopped reading back during the check: check the adapter");
    if (link.all_right) {
        step_end(0, "Ok, %u reads came back as sent.", link.reads);
        return 0;
    }
    const std::string where = "read " + std::to_string(link.first_bad + 1) + " sent " +
                              bytes_text(link.frame.tx) + " and came back " +
                              bytes_text(link.frame.rx);
    if (link.data_wrong_after)
        return failed(where + ", and the chip's framing stayed shifted: SCK lost or gained an"
                      " edge (a long or loose cable, no common ground, noise on SCK); use a"
                      " short cable with ground wires and a larger --sck-delay");
    return failed(where + ": a bit flipped on MOSI or MISO (noise, a loose wire, a weak pull-up"
                  " on MISO); use a short cable with ground wires");
}

// The command to use once every check held: the part, the delay and the
// port; else diagnose again, with the delay if it was found, once the cause
// is dealt with.
void print_use(int status)
{
    step_begin({"advice"});
    step_more("\n\t%s %s%s", status == 0 ? "Use:" : "Then run again:", program_name().c_str(),
                cable_option_text(found.cable != nullptr ? *found.cable : cable_in_use()).c_str());
    if (status == 0)
        step_more(" --part %s --sck-delay %u", found.part->name, found.delay_us);
    else if (found.delay_us != 0)
        step_more(" --sck-delay %u", found.delay_us);
    step_end(status, " %s %s\n", port_text(found.base).c_str(), status == 0 ? "<command>" : "diagnose");
}

}  // namespace

bool diagnose_asked(int argc, char* const* argv)
{
    if (argc < 2)
        return false;
    const int first = command_word_index(const_cast<char**>(argv));
    if (first >= argc)
        return false;
    std::string word = argv[first];
    lower_case(word.data());
    const cmd_entry* row = command_find(word.c_str());
    return row != nullptr && row->code == CMD_DIAGNOSE;
}

void diagnose_run(run_context& run)
{
    device_context& device = run.device;
    found.port_advice = run.port_advice;
    found.port_mode = run.port_mode;
    found.base = device.link.port.data_addr;
    int (*const checks[])(device_context&) = {check_access,   check_port,    report_mode,
                                              measure_access, check_adapter, check_chip,
                                              check_clock,    check_part,    check_link};
    int status = 0;
    for (auto* check : checks)
        if ((status = check(device)) != 0)
            break;
    report_text("\n");
    print_use(status);
    leave_programming(device);
    run_exit(status);
}

void diagnose_refused(uint16_t base, const std::string& why)
{
    found.base = base;
    step("Port access");
    failed(why);
    print_use(1);
    std::exit(told(1));
}

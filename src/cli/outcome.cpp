// The port's address in a reason is the selected port's data register.
#include "cli/outcome.hpp"

#include <cstdio>
#include <cstdlib>

#include "cli/options.hpp"
#include "cli/reason.hpp"
#include "link/port_lines.hpp"
#include "link/time_base.hpp"
#include "pc/text.hpp"

namespace {

int result = 0;

}  // namespace

void note_result(int found)
{
    if (found != 0 && (result == 0 || found == RESULT_FAILED))
        result = found;
}

int run_result() { return result; }

const char* result_word(int status) { return status == 0 ? "Ok." : "Error."; }

void result_line(int status) { std::printf("%s\n", result_word(status)); }

void report_sck_silent(const char* why)
{
    report_reason("SCK did not read back high on the port at 0x" + hex_text(lpt_port.data_addr, 4) +
                  ": " + why);
}

void report_transfer_failure() { report_sck_silent("the adapter stopped answering"); }

void chip_result(int status)
{
    result_line(status);
    if (status != 0) {
        note_result(RESULT_FAILED);
        report_transfer_failure();
    }
}

int told(int status)
{
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return status;
    report_reason("standard output could not be written: the report of the run is incomplete");
    return front_options.strict ? RESULT_FAILED : status;
}

void run_exit(int status)
{
    tb_remove();
    std::exit(told(status));
}

// The run sequence: the port, the time base, programming mode, the buffers,
// then the command and its report, and one way out once the time base is in.
#include "cli/run.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "cli/command_table.hpp"
#include "cli/commands.hpp"
#include "cli/diagnose.hpp"
#include "cli/fuses.hpp"
#include "cli/options.hpp"
#include "cli/outcome.hpp"
#include "cli/port_select.hpp"
#include "cli/progress.hpp"
#include "cli/reason.hpp"
#include "cli/report.hpp"
#include "cli/run_context.hpp"
#include "cli/session.hpp"
#include "cli/transfer_choice.hpp"
#include "cli/word_notes.hpp"
#include "device/chip_ops.hpp"
#include "device/parts.hpp"
#include "device/programming.hpp"
#include "device/waits.hpp"
#include "link/port_mode.hpp"
#include "link/spi.hpp"
#include "link/port_lines.hpp"
#include "link/time_base.hpp"
#include "pc/adapter_driver.hpp"
#include "pc/text.hpp"

namespace {

// Keywords and numbers are matched lower-cased, but a file is opened under
// the name as typed: on a case-sensitive file system the lower-cased name is
// another file.
// The bounds are `part`'s. With `note`, the words read in part are told.
void parse_words(int argc, char** argv, const std::vector<std::string>& typed, const part_row& part,
                 cmd_request_record& request, bool note)
{
    const auto first = std::min(static_cast<size_t>(command_word_index(argv)), typed.size());
    const std::span<char* const> words(argv, static_cast<size_t>(argc));
    if (cmd_is_request(parse_command(words.subspan(first), part, request))) {
        if (request.file_name != nullptr)
            request.file_name = typed[first + 1].c_str();
        if (request.optional_file_name != nullptr)
            request.optional_file_name = typed[first + 2].c_str();
    }
    if (note)
        note_words_read_in_part(words.subspan(first), std::span(typed).subspan(first));
}

// A port keeps what its data register was last given; where none answers,
// the bus reads something else.
bool port_answers(const lpt_port_record& port) { return lines_read(port.data_addr) == port.data_shadow; }

// Entry that failed ends the run, the lines as the failure left them. SCK
// held low on a port that answers is the adapter's line, not a missing
// adapter.
void entry_failed(const device_context& device, entry_status status)
{
    report_fatal("\n\tInit error\n");
    if (status == ENTRY_NO_CLOCK && port_answers(device.link.port)) {
        report_reason("SCK does not read back high: the adapter's SCK line is held low (a short, "
                      "or a chip pin driving it)");
    } else if (status == ENTRY_NO_CLOCK) {
        report_sck_silent(device, "no adapter answered there");
    } else {
        report_reason("no 0x53 echo after " + std::to_string(ENABLE_ATTEMPTS) +
                      " attempts: the last Programming Enable came back as " +
                      bytes_text(device.frame.rx) + "; no " + device.part->name +
                      " answers in step on the port at 0x" + hex_text(device.link.port.data_addr, 4));
    }
    run_exit(1);
}

// --part auto: the row whose signature the chip gives, else the run ends
// with the chip released as it was found.
void choose_part_by_signature(device_context& device, uint32_t supply_mv)
{
    uint8_t signature[ISP_SIGNATURE_BYTES] = {};
    if (read_signature(device, signature) != 0) {
        report_fatal("\n\tInit error\n");
        report_transfer_failure(device);
        run_exit(1);
    }
    const part_row* part = part_by_signature(signature);
    if (part == nullptr) {
        report_fatal("\n\tError: unknown part\n");
        // A chip that gives no signature of its own needs its part named.
        const std::string cause = signature_cause(signature);
        report_reason("--part auto: the signature " + signature_text(signature) +
                      " is no part this programmer knows " +
                      (cause.empty() ? "(--part ? lists them)"
                                     : "(--part NAME names the part): " + cause));
        leave_programming(device);
        run_exit(1);
    }
    device.part = part;
    device_waits_for_supply(device, supply_mv);
}

// A fuse command's value that is no byte is refused before the chip is
// touched: the error is plain from the words alone.
void refuse_bad_value(const cmd_request_record& request)
{
    if (request.code != CMD_SYNTAX_ERROR || request.entry == nullptr || !request.entry->takes_value)
        return;
    report_fatal("\n\tError: command syntax\n");
    report_reason(syntax_reason(request));
    std::exit(told(1));
}

// A command whose status is its result has it so on every way out, a port
// that is not detected among them.
bool status_is_result(int argc, char** argv)
{
    const int at = command_word_index(argv);
    const cmd_entry* row = at < argc ? command_find(argv[at]) : nullptr;
    return row != nullptr && row->result_status;
}

}  // namespace

void lpt1200_main(const shared_options_record& options, const char* port_advice, int argc, char** argv)
{
    reason_program(argv[0]);
    told_strict(options.strict);
    if (argc < 2) {
        print_usage(argv);
        std::exit(told(1));
    }
    if (option_among_words(argc, argv))
        std::exit(told(RESULT_USAGE));
    drop_word_separator(argc, argv);
    const std::vector<std::string> typed(argv, argv + argc);
    for (int i = 1; i < argc; ++i)
        lower_case(argv[i]);
    run_context run;
    run.options = options;
    if (status_is_result(argc, argv)) {
        run.options.strict = true;
        told_strict(true);
    }
    run.port_advice = port_advice;
    report_run(run);
    // The port list is a result; a port that is not detected is a failure.
    const uint16_t base = select_port(argv[1], port_advice, run.device.link.port);
    if (base == 0)
        std::exit(told(run.options.strict && argv[1][0] != '?' ? RESULT_FAILED : 0));
    // Read before the chip is touched, so that an output that cannot take
    // the data ends the run at once; a syntax or range error is still told
    // in programming mode, as it always was. --part auto reads them with the
    // largest part's bounds until the signature says which part it is, and
    // enters as the default part does, echo or none.
    const part_row& bounds = run.options.part_auto ? largest_part() : *run.options.part;
    // A run that ends on its words reports the part they were read for.
    run.device.part = &bounds;
    parse_words(argc, argv, typed, bounds, run.request, true);
    refuse_bad_value(run.request);
    script_prepare(run, bounds);
    open_output(run.request);
    run.device.part = run.options.part;
    run.batch = run.options.batch;
    run.device.progress = progress_reporter();
    run.port_mode = port_mode_take(base);
    tb_install();
    report_clock_started();
    spi_defaults(run.device.link);
    spi_sck_delay_us(run.device.link, run.options.sck_delay_us);
    transfer_choose(run, !run.options.part_auto);
    device_waits_for_supply(run.device, run.options.supply_mv);
    // From entry on, a signal holds the chip in reset.
    hold_in_reset_on_break(run.device);
    break_set(hold_in_reset);
    if (diagnose_asked(argc, argv))
        diagnose_run(run);
    if (run.options.sck_delay_auto)
        sck_delay_auto(run.device);
    // program and batch enter and end as the datasheets' algorithm has it;
    // every other command keeps the sequence the AT90S1200's commands always
    // had.
    const bool datasheet = run.request.code == CMD_PROGRAM || run.request.code == CMD_BATCH;
    run.device.sequence = datasheet ? SEQUENCE_DATASHEET : SEQUENCE_FIXED;
    // A batch may begin before its first chip is in the socket: its wait for
    // a chip enters again at each look.
    const entry_status entry = enter_programming(run.device);
    if (entry != ENTRY_OK && !(entry == ENTRY_NO_ECHO && run.request.code == CMD_BATCH))
        entry_failed(run.device, entry);
    if (run.options.part_auto) {
        choose_part_by_signature(run.device, run.options.supply_mv);
        parse_words(argc, argv, typed, *run.device.part, run.request, false);
        transfer_choose(run, true);
    }
    allocate_buffers(run.device);
    fuse_watch_start(run.device);
    perform_command(run);
    fuse_watch_end(run);
    leave_programming(run.device);
    run_exit(run.options.strict ? run_result() : 0);
}

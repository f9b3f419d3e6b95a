// What a run's steps come to: the result --strict makes the exit status, the
// result word each step ends its line with, the reason a failed transfer
// gives, and the one way out once the time base is in.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "device/device_context.hpp"
#include "image/image.hpp"

// The command's result, which --strict makes the exit status.
constexpr int RESULT_FAILED = 1;
constexpr int RESULT_DIFFERENT = 3;
constexpr int RESULT_NOT_BLANK = 4;
// A command whose status is its result ends a run it cannot parse with this,
// as an option error does.
constexpr int RESULT_USAGE = 2;

// A failed operation outweighs any finding.
void note_result(int result);
int run_result();

// "Ok." for 0, else "Error.".
const char* result_word(int status);
// The result word and a newline.
void result_line(int status);

// Every failed transfer is the clock not reading back; `why` says what that
// means here.
void report_sck_silent(const device_context& device, const char* why);
void report_transfer_failure(const device_context& device);

// How many held bytes of `map` from adr0 on for num bytes differ from
// `chip` (by address too), `first` the lowest address of one.
unsigned count_differences(const image_map& map, std::span<const uint8_t> chip, uint32_t adr0,
                           uint32_t num, unsigned& first);
// Their count, and the first with both values, in the open step's JSON line.
void step_differences(const image_map& map, std::span<const uint8_t> chip, uint32_t adr0, uint32_t num);
// Their count, and the first with both values, on stderr when there are any.
void report_differences(const image_map& map, std::span<const uint8_t> chip, uint32_t adr0,
                        uint32_t num);

// The load step's failure: the line that ends it and the reason.
void load_failure(image_status status, const char* file_name, const std::string& reason);

// "1E 90 01" for signature bytes 0 to 2.
std::string signature_text(std::span<const uint8_t> signature);

// The likely cause of signature bytes 0 to 2 that no chip gives as its own
// (an empty socket, MISO held low, a read-locked chip), or empty.
std::string signature_cause(std::span<const uint8_t> signature);

// Which answer the signature bytes 0 to 2 are, when they are not the
// AT90S1200's: the bytes and the likely cause.
std::string foreign_signature(device_context& device, std::span<const uint8_t> signature);

// The signature bytes 0 to 2 as read, the status of the reads, and the
// line's result word, `status` 0 for "Ok.".
void chip_line(std::span<const uint8_t> signature, int rc, int status);

// The result line of an operation whose only failure is a transfer's.
void chip_result(device_context& device, int status);

// `status`, or RESULT_FAILED under --strict when standard output could not
// be written (a full disk, a terminal gone): a run whose report is lost has
// not told its result. Standard error says so.
int told(int status);
// Whether told() answers RESULT_FAILED: the run's --strict.
void told_strict(bool strict);

// The time base set back, then the process ends with `status` as told
// makes it.
[[noreturn]] void run_exit(int status);

// A session runs several commands in one entry (run, terminal): a command
// that cannot go on then ends only itself, with its status, and its caller
// returns; in a run of one command it ends the run as run_exit does.
void session_begin();
bool in_session();
void command_end(int status);
// The status of the session's last command, as --strict makes it (a
// command_end's own, else its result), cleared for the next.
int session_command_status();

// What a run's steps come to: the result --strict makes the exit status, the
// result word each step ends its line with, the reason a failed transfer
// gives, and the one way out once the time base is in.
#pragma once

#include <string>

// The command's result, which --strict makes the exit status.
constexpr int RESULT_FAILED = 1;
constexpr int RESULT_DIFFERENT = 3;
constexpr int RESULT_NOT_BLANK = 4;

// A failed operation outweighs any finding.
void note_result(int result);
int run_result();

// "Ok." for 0, else "Error.".
const char* result_word(int status);
// The result word and a newline.
void result_line(int status);

// Every failed transfer is the clock not reading back; `why` says what that
// means here.
void report_sck_silent(const char* why);
void report_transfer_failure();

// The result line of an operation whose only failure is a transfer's.
void chip_result(int status);

// `status`, or RESULT_FAILED under --strict when standard output could not
// be written (a full disk, a terminal gone): a run whose report is lost has
// not told its result. Standard error says so.
int told(int status);

// The time base set back, then the process ends with `status` as told
// makes it.
[[noreturn]] void run_exit(int status);

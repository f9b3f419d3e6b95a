// The console as both programs set it up: the three standard streams always
// open, and every printed text shows at once, on a terminal, in a pipe or in
// a file, so an announcement is visible while its operation runs.
#pragma once

// Opens /dev/null on each of the standard streams 0, 1 and 2 that is closed,
// so that no file the program opens later takes a stream's number and
// receives its text. The first thing a program does. 0, or 1 when /dev/null
// cannot be opened there.
int standard_streams_open();

// Makes stdout unbuffered.
void console_setup();

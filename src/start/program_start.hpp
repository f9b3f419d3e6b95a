// What both programs do, in the same order, once their PC is built and
// installed: the console, the platform's advice for a port it does not list,
// the progress display when stderr is a terminal, the signal handlers, and
// then the programmer with the words after the options. A header, since the
// two programs share no library of start-up code.
#pragma once

#include <unistd.h>
#include <vector>

#include "cli/port_select.hpp"
#include "cli/progress.hpp"
#include "cli/options.hpp"
#include "cli/run.hpp"
#include "cli/settings.hpp"
#include "pc/console.hpp"
#include "pc/interrupt.hpp"

// argv[0], then argv[first_word] to argv[argc - 1], then a null pointer;
// the port word of the settings before them when they give none.
inline std::vector<char*> program_words(int argc, char** argv, int first_word)
{
    std::vector<char*> words = {argv[0]};
    if (char* port = settings_port_word(first_word < argc ? argv[first_word] : nullptr))
        words.push_back(port);
    for (int i = first_word; i < argc; ++i)
        words.push_back(argv[i]);
    words.push_back(nullptr);
    return words;
}

// `advice`: what the platform tells a user whose port is not in its table;
// `options` the options the start-up parsed.
[[noreturn]] inline void program_start(const shared_options_record& options, const char* advice,
                                       std::vector<char*>& words)
{
    console_setup();
    progress_enable(isatty(STDERR_FILENO) != 0);
    interrupt_install();
    lpt1200_main(options, advice, static_cast<int>(words.size() - 1), words.data());
}

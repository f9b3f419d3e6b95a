// The console as both programs set it up: on a terminal every printed text
// shows at once, so an announcement is visible while its operation runs.
#pragma once

// Makes stdout unbuffered when it is a terminal; leaves it as it is otherwise.
void console_setup();

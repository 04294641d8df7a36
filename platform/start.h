// Process start, shared by both backends: the DOS startup code and the
// simulated PC's runner both come in here.
#pragma once

// Takes the console's window and start-up attribute (setting mode 03h first
// when the display is not in a text mode, and showing page 0 when a text
// mode shows another page).
void console_startup();

// Hooks, sets up the console and runs the entry; an entry that returns ends
// the program with exit code 0.
[[noreturn]] void platform_run(void (*entry)());

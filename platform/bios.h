// The machine primitives the platform's own logic (console, break handling,
// random seeding, mouse call) stands on, named by what provides them: the
// video BIOS and its data, the keyboard BIOS, the break mark, the interrupt
// vector table, the mouse driver, DOS. Each backend provides them:
// platform/dos in real mode, platform/sim on the simulated PC. The logic
// calls down into them and nothing here calls up, but for the one entry the
// backend's process start makes, platform_run. Programs never include this.
#pragma once

#include <stdint.h>

#include "mouse_registers.h"

// --- Entry (called by the backend's process start) -------------------------

// Hooks the break, sets up the console and runs the entry; an entry that
// returns ends the program with exit code 0.
[[noreturn]] void platform_run(void (*entry)());

// --- Video BIOS (INT 10h) and its data area ---------------------------------

// What AH=0Fh reports: the video mode in the low byte (bit 7, the
// no-clear flag, masked), the display page shown in the high byte.
uint16_t video_state();
inline uint8_t video_mode_of(uint16_t state) { return uint8_t(state); }
inline uint8_t display_page_of(uint16_t state) { return uint8_t(state >> 8); }
// AH=00h; also a program's operation (platform.h).
void video_set_mode(uint8_t mode);
// Shows another display page (AH=05h).
void video_show_page(uint8_t page);
// Columns and rows of the current mode (40:4A, and 40:84 + 1 or 25) as a
// cursor position past the bottom right corner: columns in the low byte,
// rows in the high byte.
uint16_t video_size();

// Cursor of display page 0 as the BIOS keeps it (40:50, and INT 10h takes
// it in DX): row in the high byte, column in the low byte, both from 0.
inline uint16_t cursor_at(uint8_t column, uint8_t row) { return uint16_t(row << 8 | column); }
inline uint8_t cursor_column(uint16_t at) { return uint8_t(at); }
inline uint8_t cursor_row(uint16_t at) { return uint8_t(at >> 8); }
uint16_t video_cursor();
void video_set_cursor(uint16_t at);

// The cell under the cursor of page 0 (AH=08h): the character in the low
// byte, its attribute in the high byte.
uint16_t video_cell_at_cursor();
// Stores the characters of text up to its end or to the end of a row of
// columns cells, whichever comes first, as cells of page 0 from the
// position at on (left of that end), all in one attribute, straight into
// text memory; at moves past them and the text past them comes back. Row
// stride: the current mode's columns. The row's columns in the low byte of
// columns_attribute, the attribute in the high byte: three arguments at
// most, so that none goes on the stack (cmake/DosProgram.cmake).
const char* video_put_text(uint16_t& at, const char* text, uint16_t columns_attribute);
// Scrolls the rectangle of size (columns and rows as a cursor position past
// its bottom right corner) from the top left cell of page 0 up by lines,
// blanking the rows that come in in the attribute of blank's high byte (as
// a cell holds it); 0 lines blanks it all (AH=06h).
void video_scroll_up(uint8_t lines, uint16_t size, uint16_t blank);

// --- Keyboard BIOS (INT 16h) and the time of day ----------------------------

// A keystroke waits (AH=11h, not removed); take one out (AH=10h). Every
// keystroke counts, the enhanced ones (F11, F12, ...) too.
bool keyboard_key_waiting();
void keyboard_key_take();
// Timer ticks since midnight (40:6C).
uint32_t bios_ticks();

// --- Break mark (the platform's INT 1Bh hook) --------------------------------

// Hooks INT 1Bh, first thing at process start: a Ctrl-Break then only sets
// the mark.
void break_hook();
// Whether the mark is set; it is clear afterwards.
bool break_take();
// Puts the vector back, last thing before the process ends.
void break_unhook();

// --- Interrupt vector table ---------------------------------------------------

// The first byte of the code an interrupt vector points at; CFh (an IRET)
// for the null vector 0000:0000, behind which stands no handler.
uint8_t vector_first_byte(uint8_t number);

// --- Mouse driver (INT 33h) and DOS (INT 21h) --------------------------------

// Raises INT 33h with these registers and takes back the driver's answer.
void mouse_driver_int(MouseRegisters& regs);
// Ends the process with the exit code (AH=4Ch).
[[noreturn]] void dos_exit(uint8_t code);

// BIOS-level primitives: the small set of machine operations that the
// platform's own logic (console, break handling, random generator, mouse
// call) stands on. Each backend provides them: platform/dos in real mode,
// platform/sim on the simulated PC. Nothing above this line knows which.
#pragma once

#include <stdint.h>

// What INT 10h AH=0Fh reports: the video mode in the low byte (bit 7, the
// no-clear flag, masked), the display page shown in the high byte.
uint16_t bios_video_state();
inline uint8_t video_mode_of(uint16_t state) { return uint8_t(state); }
inline uint8_t display_page_of(uint16_t state) { return uint8_t(state >> 8); }
void bios_set_video_mode(uint8_t mode);
// Shows another display page (INT 10h AH=05h).
void bios_set_display_page(uint8_t page);
// Columns and rows of the current mode (BIOS data area 40:4A and 40:84 + 1).
uint8_t bios_columns();
uint8_t bios_rows();

// Cursor of display page 0 as the BIOS keeps it (and INT 10h takes it in
// DX): row in the high byte, column in the low byte, both from 0.
inline uint16_t cursor_at(uint8_t column, uint8_t row) { return uint16_t(row << 8 | column); }
inline uint8_t cursor_column(uint16_t at) { return uint8_t(at); }
inline uint8_t cursor_row(uint16_t at) { return uint8_t(at >> 8); }
uint16_t bios_cursor();
void bios_set_cursor(uint16_t at);

// Attribute of the cell under the cursor of page 0.
uint8_t bios_attribute_at_cursor();
// Stores count characters of text as cells of page 0 from a position on, all
// in one attribute, within one row. Row stride: the current mode's columns.
void bios_put_cells(uint16_t at, const char* text, uint8_t count, uint8_t attribute);
// Scrolls the rectangle (0,0)-(columns-1, rows-1) of page 0 up by lines,
// blanking the rows that come in in the attribute; 0 lines blanks it all.
void bios_scroll_up(uint8_t lines, uint8_t columns, uint8_t rows, uint8_t attribute);

// Keyboard buffer: a keystroke waits (not removed); take one out.
bool bios_key_waiting();
void bios_key_take();

// The Ctrl-Break mark, set by the break interrupt, cleared by the console.
bool bios_break_marked();
void bios_break_clear();

// BIOS time of day: timer ticks since midnight (40:6C).
uint32_t bios_ticks();

// An interrupt vector as segment:offset (segment in the high word), and a
// byte of memory anywhere in the first megabyte.
uint32_t bios_vector(uint8_t number);
uint8_t bios_peek(uint16_t segment, uint16_t offset);

// Raises INT 33h with these registers and takes back the driver's answer.
struct MouseRegisters;
void bios_mouse_int(MouseRegisters& regs);

// Hooks what the platform needs hooked (the Ctrl-Break interrupt); first
// thing at process start.
void bios_startup();

// Ends the process with the exit code, after putting back every vector the
// platform hooked.
[[noreturn]] void bios_exit(uint8_t code);

// The one interface through which the programs reach the machine.
//
// Every program is a main sequence over a few globals. It includes this
// header and nothing else of the machine: the same sources build as a
// real-mode .COM (platform/dos) and natively against the simulated PC
// (platform/sim). The hot primitives (port access, frame-buffer writes)
// are inline and come from the backend's platform_hw.h, which the build's
// include path resolves to the one backend being built.
#pragma once

#include <stdint.h>

#include "mouse_registers.h"
#include "platform_hw.h"
#include "random.h"

// --- Process ---------------------------------------------------------------

// The program's own entry: its main sequence. It never returns; it ends
// through program_end.
[[noreturn]] void program_main();

// Ends the program with the exit code. A pending Ctrl-Break is acted on
// first (see console_line_end), which turns the code into 255.
[[noreturn]] void program_end(uint8_t code);

// --- Text console ----------------------------------------------------------
//
// Set up before program_main runs: a text mode (03h is set when the display
// is in none) with page 0 shown (selected when another page is), the window of the columns and rows the BIOS reported then,
// and the start-up attribute taken from the cell under the cursor. The
// cursor is the BIOS cursor of page 0, read anew by every output.

void console_clear();
// 1-based within the window; 0 or beyond the window leaves the cursor.
void console_place_cursor(uint8_t column, uint8_t row);
// Bits 0-3 of the current attribute take the colour; bit 7 is cleared.
void console_set_foreground(uint8_t colour);
void console_write(const char* text);
void console_write_number(int32_t value);
// Column 1 of the next row, scrolling on the bottom row; then a pending
// Ctrl-Break ends the program: the keyboard buffer is emptied, "^C" and a
// line end are written and the exit code is 255.
void console_line_end();
// A routine the break handling runs first, before it empties the buffer
// and reports the break, for a program that has machine state it must not
// leave behind on that path; nullptr for none (the default).
void console_on_break(void (*before_report)());
// A keystroke waits in the BIOS buffer. Takes nothing out, does not wait,
// ignores a pending break.
bool console_key_waiting();

// --- Keyboard BIOS ---------------------------------------------------------

// The keyboard BIOS took this scan code as its last key: the newest
// keystroke it put in its buffer (waiting or read since) has it, or the
// buffer is full, so that a key would have gone unrecorded. The keyboard
// controller's port 60h shows the PS/2 mouse's bytes as well as the
// keyboard's, each until the next byte of either: a make code there that the
// BIOS did not take as a key came from the mouse.
bool keyboard_took(uint8_t scan_code);

// --- Video BIOS ------------------------------------------------------------

void video_set_mode(uint8_t mode);

// --- Mouse driver (INT 33h) ------------------------------------------------

// Raises INT 33h with the registers and stores the driver's answer back.
// With no driver behind the vector the call does nothing and answers as a
// missing driver: every register 0.
void mouse_driver_call(MouseRegisters& regs);

// --- Random numbers --------------------------------------------------------
//
// random_seed() seeds from the BIOS time of day; random_draw(range) gives a
// draw uniformly distributed over [0, range), 0 for a range of 0. Both in
// random.h, the draw inline, made of the backend's parts in random_hw.h
// (namespace random_hw: the draw's, not the programs').

// --- Inline from the backend (platform_hw.h) --------------------------------
// Exactly the hot primitives the programs use:
//   uint8_t port_read(uint16_t port);
//   void port_write(uint16_t port, uint8_t value);
//   void port_write_bytes(uint16_t port, const uint8_t*& bytes, uint32_t& count);
//        // as many bytes as count's low half, one write each, bytes moved on
//        // past them; leaves that half 0 and the upper half as it was
//   void frame_buffer_select();  // then, while nothing else selects:
//   void frame_buffer_put(uint16_t offset, uint8_t value);    // A000h:offset

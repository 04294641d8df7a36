// The text console and the process around it, written once over the machine
// primitives (bios.h): start, window, wrap, scroll, attribute, numbers,
// break handling, end.
//
// The window is fixed at start-up; the cursor is not kept here but read from
// the BIOS (page 0) at every output and handed back to it afterwards, so a
// mode change made outside the console moves where the next text goes.
#include "platform.h"
#include "backend.h"
#include "bios.h"

namespace {

// The window's columns and rows in one word, as a cursor position past its
// bottom right corner.
uint16_t window;
// The current attribute in the high byte, as a text cell holds it: the
// scroll takes it so in BX, and one OR puts the window's columns beside it
// for video_put_text.
uint16_t attribute_cell;
void (*break_routine)();

uint8_t window_columns() { return cursor_column(window); }
uint8_t window_rows() { return cursor_row(window); }

// A position as a whole register, its upper half as it happens to be: the
// compiled code widens every 16-bit argument to 32 bits at each call (4
// bytes a call), where next_row uses the low half only.
uint32_t as_register(uint16_t at)
{
    uint32_t whole;
    asm("" : "=r"(whole) : "0"(at));
    return whole;
}

// Scrolls the window up by lines in the current attribute, 0 blanking it
// all. noinline: the clear and the line end share it, each loading its count
// as a byte (byte_register).
[[gnu::noinline]] void scroll_window(byte_register_t lines)
{
    video_scroll_up(uint8_t(lines), window, attribute_cell);
}

// Column 1 of the next row; on the bottom row the window scrolls instead.
// In 8 bits: a BIOS cursor row is below 255. Called with as_register(at).
uint16_t next_row(uint32_t at_register)
{
    uint16_t at = uint16_t(at_register);
    uint8_t row = uint8_t(cursor_row(at) + 1);
    if (row >= window_rows()) {
        scroll_window(byte_register(1));
        --row;
    }
    return cursor_at(0, row);
}

void new_line()
{
    video_set_cursor(next_row(as_register(video_cursor())));
}

// noinline: the two ways out share it, each loading the code as a byte
// (byte_register).
[[noreturn, gnu::noinline]] void end_process(byte_register_t code)
{
    break_unhook();
    dos_exit(uint8_t(code));
}

[[noreturn]] void act_on_break()
{
    if (break_routine)
        call_routine(break_routine);
    while (keyboard_key_waiting())
        keyboard_key_take();
    console_write("^C");
    new_line();
    end_process(byte_register(255));
}

// noinline: the line end and the program end share it.
[[gnu::noinline]] void act_on_pending_break()
{
    if (break_take())
        act_on_break();
}

// Takes the console's window and start-up attribute, setting mode 03h
// first when the display is not in a text mode and showing page 0 when a
// text mode shows another page (the text goes into page 0).
void console_startup()
{
    uint16_t video = video_state();
    uint8_t mode = video_mode_of(video);
    if (mode > 3 && mode != 7)
        video_set_mode(0x03);
    else if (display_page_of(video) != 0)
        video_show_page(0);
    window = video_size();
    attribute_cell = uint16_t(video_cell_at_cursor() & 0x7F00);
}

}  // namespace

void platform_run(void (*entry)())
{
    break_hook();
    console_startup();
    entry();
    program_end(0);
}

void console_clear()
{
    scroll_window(byte_register(0));
    video_set_cursor(cursor_at(0, 0));
}

void console_place_cursor(uint8_t column, uint8_t row)
{
    if (column == 0 || column > window_columns() || row == 0 || row > window_rows())
        return;
    video_set_cursor(cursor_at(column - 1, row - 1));
}

void console_set_foreground(uint8_t colour)
{
    attribute_cell = uint16_t((attribute_cell & 0x7000) | (colour & 0x0F) << 8);
}

namespace {

// noinline, taking the text as the backend passes it (text_register): each
// call of console_write, inlined, is then one load and the CALL.
[[gnu::noinline]] void write_text(text_register_t text_register)
{
    const char* text = text_of(text_register);
    uint16_t at = video_cursor();
    for (;;) {
        // Past the window's last column the text goes on one row down: a
        // cursor placed there from outside (an empty text moves it too),
        // the end of the previous run, and the end of a text that fills
        // the row (the cursor waits for the next text at column 1 below, as
        // a line end would leave it). One place for all three, one call of
        // next_row.
        if (cursor_column(at) >= window_columns())
            at = next_row(as_register(at));
        // A run that stops short of the row's end stopped at the text's
        // end: the common case takes no test of the text beside this one.
        // Only a text that ends with the row comes round once more, for
        // the row below and a run of nothing.
        text = video_put_text(at, text, uint16_t(attribute_cell | window_columns()));
        if (cursor_column(at) < window_columns())
            break;
    }
    video_set_cursor(at);
}

}  // namespace

// always_inline: the compiler doubts it can inline a function other files
// call; with -flto it does, so that doubt is not shown.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] void console_write(const char* text)
{
    write_text(text_register(text));
}
#pragma GCC diagnostic pop

void console_write_number(int32_t value)
{
    // A static buffer, addressed by a constant, whose last byte stays the
    // zero that ends the text.
    static char digits[12];
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    write_text(decimal_text(magnitude, value < 0, digits + sizeof digits - 1));
}

// noinline: a call at each of the programs' many line ends, 3 bytes, where
// inlined each takes two.
[[gnu::noinline]] void console_line_end()
{
    new_line();
    act_on_pending_break();
}

void console_on_break(void (*before_report)())
{
    break_routine = before_report;
}

bool console_key_waiting()
{
    return keyboard_key_waiting();
}

void program_end(uint8_t code)
{
    act_on_pending_break();
    end_process(byte_register(code));
}

// The text console, written once over the BIOS-level primitives.
//
// The window is fixed at start-up; the cursor is not kept here but read from
// the BIOS (page 0) at every output and handed back to it afterwards, so a
// mode change made outside the console moves where the next text goes.
#include "platform.h"
#include "bios.h"

namespace {

uint8_t window_columns;
uint8_t window_rows;
uint8_t attribute;
void (*break_routine)();

// Column 1 of the next row; on the bottom row the window scrolls instead.
uint16_t next_row(uint16_t at)
{
    uint8_t row = cursor_row(at);
    if (row + 1 >= window_rows)
        bios_scroll_up(1, window_columns, window_rows, attribute);
    else
        ++row;
    return cursor_at(0, row);
}

void new_line()
{
    bios_set_cursor(next_row(bios_cursor()));
}

[[noreturn]] void act_on_break()
{
    bios_break_clear();
    if (break_routine)
        break_routine();
    while (bios_key_waiting())
        bios_key_take();
    console_write("^C");
    new_line();
    bios_exit(255);
}

}  // namespace

void console_startup()
{
    // A text mode stays, but the text goes into page 0: a program before
    // may have left another page shown.
    uint16_t video = bios_video_state();
    uint8_t mode = video_mode_of(video);
    if (mode > 3 && mode != 7)
        bios_set_video_mode(0x03);
    else if (display_page_of(video) != 0)
        bios_set_display_page(0);
    window_columns = bios_columns();
    window_rows = bios_rows();
    attribute = bios_attribute_at_cursor() & 0x7F;
}

void console_clear()
{
    bios_scroll_up(0, window_columns, window_rows, attribute);
    bios_set_cursor(cursor_at(0, 0));
}

void console_place_cursor(uint8_t column, uint8_t row)
{
    if (column == 0 || column > window_columns || row == 0 || row > window_rows)
        return;
    bios_set_cursor(cursor_at(column - 1, row - 1));
}

void console_set_foreground(uint8_t colour)
{
    attribute = (attribute & 0x70) | (colour & 0x0F);
}

void console_write(const char* text)
{
    uint16_t at = bios_cursor();
    while (*text) {
        // Past the window's last column (a cursor placed there from outside,
        // or the end of the previous run) the text goes on one row down.
        if (cursor_column(at) >= window_columns)
            at = next_row(at);
        uint8_t room = window_columns - cursor_column(at);
        uint8_t count = text_length(text, room);
        bios_put_cells(at, text, count, attribute);
        text += count;
        at += count;
        if (cursor_column(at) >= window_columns)
            at = next_row(at);
    }
    bios_set_cursor(at);
}

void console_write_number(int32_t value)
{
    char digits[12];
    char* p = digits + sizeof digits;
    *--p = 0;
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = '-';
    console_write(p);
}

void console_line_end()
{
    new_line();
    if (bios_break_marked())
        act_on_break();
}

void console_on_break(void (*before_report)())
{
    break_routine = before_report;
}

bool console_key_waiting()
{
    return bios_key_waiting();
}

void program_end(uint8_t code)
{
    if (bios_break_marked())
        act_on_break();
    bios_exit(code);
}

// The machine primitives on the simulated PC.
#include "bios.h"

#include <algorithm>

#include "machine.h"
#include "random_hw.h"
#include "platform_hw.h"
#include "sim_internal.h"

namespace sim {
uint8_t hw_port_read(uint16_t port) { return current().port_in(port); }
void hw_port_write(uint16_t port, uint8_t value) { current().port_out(port, value); }
void hw_frame_buffer_store(uint16_t offset, uint8_t value) { current().store(offset, value); }
void hw_trace_draw(uint16_t range, uint16_t result) { current().note(Kind::Draw, range, result); }
}  // namespace sim

using sim::Kind;

namespace {

// Counts one operation and fires the events due at it before handing out the machine, so a caller
// that reads a field afterwards sees what those events changed. The step itself leaves no trace
// entry.
sim::Machine& query()
{
    sim::Machine& m = sim::current();
    m.step(Kind::Query);
    return m;
}

}  // namespace

uint16_t video_state()
{
    sim::VideoState& v = query().video;
    // The page goes in the high byte and the mode in the low one: page 1 in mode 03h gives 0103h.
    return uint16_t(v.page << 8 | v.mode);
}
uint16_t video_size()
{
    sim::VideoState& v = query().video;
    return cursor_at(v.columns, v.rows);
}
uint32_t bios_ticks() { return query().ticks; }

uint16_t video_cursor()
{
    sim::VideoState& v = query().video;
    return cursor_at(v.cursor_column, v.cursor_row);
}

uint16_t video_cell_at_cursor()
{
    sim::Machine& m = query();
    return m.cell(m.video.cursor_column, m.video.cursor_row);
}

uint8_t vector_first_byte(uint8_t number)
{
    sim::Machine& m = query();
    // Every vector but 33h, and 33h while its address is 0, reads as an IRET (CFh). CFh & FAh is
    // CAh, so driver_present then finds no driver, while the default handler byte 55h gives 50h
    // and counts as one.
    return number != 0x33 || m.mouse.vector == 0 ? 0xCF : m.mouse.handler_byte;
}

void video_set_mode(uint8_t mode)
{
    sim::Machine& m = sim::current();
    // The step comes before the change, so an event set for this operation still finds the old
    // mode and screen.
    m.step(Kind::SetMode, mode);
    m.set_mode(mode);
}

void video_show_page(uint8_t page)
{
    sim::Machine& m = sim::current();
    m.step(Kind::SetPage, page);
    m.video.page = page;
}

void video_set_cursor(uint16_t at)
{
    uint8_t column = cursor_column(at), row = cursor_row(at);
    sim::Machine& m = sim::current();
    m.step(Kind::SetCursor, column, row);
    m.video.cursor_column = column;
    m.video.cursor_row = row;
}

// Writes up to the end of the text or of the row, whichever comes first, and returns where it
// stopped, so that the caller can go on with the rest. The low byte of columns_attribute is the
// width, the high byte the attribute.
const char* video_put_text(uint16_t& at, const char* text, uint16_t columns_attribute)
{
    uint8_t attribute = uint8_t(columns_attribute >> 8);
    uint8_t column = cursor_column(at), row = cursor_row(at);
    // From column 78 of 80 there is room for 2. The column must not lie beyond the width, as the
    // difference is cut to 8 bits.
    uint8_t room = uint8_t(uint8_t(columns_attribute) - column);
    sim::Machine& m = sim::current();
    uint8_t i = 0;
    for (; i < room && text[i]; ++i) {
        uint8_t ch = uint8_t(text[i]);
        // Each character is an operation of its own, so an event can fire between two characters
        // of one text.
        m.step(Kind::PutCell, uint16_t(column + i), row, ch, attribute);
        // Addressed as the text memory is: row stride of the current mode.
        size_t index = size_t(row) * m.video.columns + column + i;
        // In a graphics mode the text memory is empty: the character is traced but stored nowhere.
        if (index < m.video.text.size())
            m.video.text[index] = uint16_t(attribute << 8 | ch);
    }
    // Only the column moves: two characters from column 78 leave it at 80, and nothing here wraps
    // it to the next row.
    at = uint16_t(at + i);
    return text + i;
}

void video_scroll_up(uint8_t lines, uint16_t size, uint16_t blank)
{
    uint8_t attribute = uint8_t(blank >> 8);
    uint8_t columns = cursor_column(size), rows = cursor_row(size);
    sim::Machine& m = sim::current();
    m.step(Kind::Scroll, lines, attribute, columns, rows);
    sim::VideoState& v = m.video;
    // The BIOS scrolls the page shown; only page 0 is kept.
    if (v.text.empty() || v.page != 0)
        return;
    int width = std::min<int>(columns, v.columns);
    int height = std::min<int>(rows, v.rows);
    // A count of 0, or one not below the height, blanks the whole window. With 1 line and a height
    // of 25, rows 1 to 24 move up and row 24 is blanked.
    int shift = lines == 0 || lines >= height ? height : lines;
    uint16_t space = uint16_t(attribute << 8 | ' ');
    // Rows go from the top down because the copy is in place: each source row lies below its
    // target and has not been overwritten yet.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int from = r + shift;
            v.text[size_t(r) * v.columns + c] =
                from < height ? v.text[size_t(from) * v.columns + c] : space;
        }
}

// The buffer is read after the op's events, so that a key set to arrive at
// the op is seen by it; the entry goes into the trace with what was seen.
bool keyboard_key_waiting()
{
    sim::Machine& m = query();
    bool waiting = !m.keyboard.buffer.empty();
    m.note(Kind::KeyWaiting, 0, waiting);
    return waiting;
}

bool keyboard_took(uint8_t scan_code)
{
    const sim::KeyboardState& k = sim::current().look_at_keyboard();
    // The scan code is the high byte of a keystroke, so 1E61h matches 1Eh. The newest keystroke is
    // kept apart from the buffer and still matches after it has been taken out.
    return k.newest >> 8 == scan_code || k.buffer.size() == sim::KeyboardState::capacity;
}

void keyboard_key_take()
{
    sim::Machine& m = query();
    // The run must end here, since front() and pop_front() on an empty deque are undefined.
    if (m.keyboard.buffer.empty())
        sim::end_run(-1, "a key was read from an empty buffer: the BIOS would wait for ever");
    uint16_t code = m.keyboard.buffer.front();
    m.keyboard.buffer.pop_front();
    m.note(Kind::KeyTake, 0, code);
}

bool break_take()
{
    // With no break pending this costs no operation, so polling does not shift the moments at
    // which scripted events fire.
    sim::Machine& m = sim::current();
    if (!m.keyboard.break_mark)
        return false;
    m.step(Kind::BreakClear);
    m.keyboard.break_mark = false;
    return true;
}

void mouse_driver_int(MouseRegisters& regs)
{
    sim::current().mouse_int(regs);
}

void break_hook()
{
    // Sets a flag only, without counting an operation; press_ctrl_break leaves its mark only while
    // the flag is set. Unhooking does not clear a mark already left.
    sim::current().break_hooked = true;
}

void break_unhook()
{
    sim::current().break_hooked = false;
}

void dos_exit(uint8_t code)
{
    // Steps first, so that events due at the exit still fire and the exit code is in the trace
    // before the run ends.
    sim::current().step(Kind::Exit, code);
    sim::end_run(code, {});
}

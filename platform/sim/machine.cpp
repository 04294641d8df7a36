// The simulated PC's devices: VGA (DAC, input status), the interrupt
// controller's mask, the keyboard controller and BIOS buffer, the mouse
// driver, the video BIOS's modes and text screen.
#include "machine.h"

#include <algorithm>
#include <string>

#include "sim_internal.h"

namespace sim {

namespace {

// The size in character cells, and whether the mode has text memory; for graphics modes the size
// still serves the cursor and window reports.
struct ModeShape {
    uint8_t columns, rows;
    bool text;
};

ModeShape shape_of(uint8_t mode)
{
    switch (mode) {
    case 0x00: case 0x01: return {40, 25, true};
    case 0x02: case 0x03: case 0x07: return {80, 25, true};
    case 0x04: case 0x05: case 0x0D: case 0x13: return {40, 25, false};
    case 0x11: case 0x12: return {80, 30, false};
    default: return {80, 25, false};
    }
}

}  // namespace

Machine::Machine()
{
    // Gives the text and frame vectors their sizes, so a machine can be filled by a test before
    // anything runs. No operation is counted.
    set_mode(0x03);
}

void Machine::set_mode(uint8_t mode)
{
    ModeShape shape = shape_of(mode);
    video.mode = mode;
    video.columns = shape.columns;
    video.rows = shape.rows;
    video.cursor_column = 0;
    video.cursor_row = 0;
    video.page = 0;
    // A text mode starts with blanks of attribute 07h, 2000 cells for 80 x 25. A graphics mode
    // gets an empty vector, which makes cell() answer 0 and fill_screen do nothing.
    video.text.assign(shape.text ? size_t(shape.columns) * shape.rows : 0, 0x0720);
    // A full 64 KB, so that every 16-bit offset given to store() is within the vector.
    video.frame.assign(65536, 0);
    // The mode set loads the default palette: register 0 is black.
    vga.dac[0][0] = vga.dac[0][1] = vga.dac[0][2] = 0;
}

void Machine::fill_screen(uint8_t attribute, char character)
{
    std::fill(video.text.begin(), video.text.end(),
              uint16_t(attribute << 8 | uint8_t(character)));
}

void Machine::push_key(uint16_t code)
{
    // A dropped key leaves newest as it was, which is why keyboard_took tests for a full buffer as
    // well.
    if (keyboard.buffer.size() == KeyboardState::capacity)
        return;
    keyboard.buffer.push_back(code);
    keyboard.newest = code;
}

void Machine::controller_byte(uint8_t value, bool from_mouse)
{
    keyboard.port60 = value;
    keyboard.output_full = true;
    keyboard.output_mouse = from_mouse;
}

void Machine::bios_reads_byte()
{
    // Only the flags are cleared: port 60h goes on showing the byte, and a later read of it is not
    // counted as taken from the BIOS.
    keyboard.output_full = false;
    keyboard.output_mouse = false;
}

void Machine::press_ctrl_break()
{
    // Emptied first, so that push_key cannot drop the 0000h keystroke for want of room.
    keyboard.buffer.clear();
    push_key(0x0000);
    if (break_hooked)
        keyboard.break_mark = true;
}

uint16_t Machine::cell(uint8_t column, uint8_t row) const
{
    size_t index = size_t(row) * video.columns + column;
    return index < video.text.size() ? video.text[index] : 0;
}

void Machine::trace_only(std::initializer_list<Kind> kinds)
{
    // One bit for each kind, by its enum value: Store alone, value 2, gives a mask of 4. An empty
    // list traces nothing.
    traced_kinds = 0;
    for (Kind kind : kinds)
        traced_kinds |= 1u << unsigned(kind);
}

void Machine::at_op(uint64_t when, std::function<void(Machine&)> action)
{
    // The moment is compared for equality with op, which is 1 at the first operation; one already
    // passed never fires.
    op_events.push_back({when, std::move(action)});
}

void Machine::at_read(uint16_t port, uint64_t n, std::function<void(Machine&)> action)
{
    read_events.push_back({port, n, std::move(action)});
}

void Machine::at_keyboard_took(uint64_t n, std::function<void(Machine&)> action)
{
    keyboard_took_events.push_back({n, std::move(action)});
}

const KeyboardState& Machine::look_at_keyboard()
{
    // Events set by operation number fire in this step, before those set by the count of looks.
    step(Kind::Query);
    ++keyboard_took_looks;
    for (auto& event : keyboard_took_events)
        if (event.n == keyboard_took_looks)
            event.action(*this);
    return keyboard;
}

void Machine::step(Kind kind, uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    ++op;
    // The operation numbered budget still runs; the next one ends the run.
    if (op > budget)
        end_run(-1, "no program end after " + std::to_string(budget) + " operations");
    // An action must not add to the list being walked, as a push_back may move its elements.
    for (auto& event : op_events)
        if (event.op == op)
            event.action(*this);
    // A port read is noted by port_in instead, once its value is known.
    if (kind != Kind::PortIn && kind != Kind::Query)
        note(kind, a, b, c, d);
}

void Machine::note(Kind kind, uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    if (traces(kind))
        trace.push_back({op, kind, a, b, c, d});
}

uint8_t Machine::port_in(uint16_t port)
{
    step(Kind::PortIn);
    // A port's count starts at 0 in the map, so its first read is number 1, and each port is
    // counted separately.
    uint64_t n = ++reads[port];
    for (auto& event : read_events)
        if (event.port == port && event.n == n)
            event.action(*this);
    uint8_t value;
    auto scripted = port_input.find(port);
    // A scripted port comes before the device models: a scripted port 60h leaves the controller's
    // flags untouched.
    if (scripted != port_input.end()) {
        value = scripted->second(n);
    } else if (port == 0x3DA) {
        value = vga.retrace(n) ? 0x08 : 0x00;
    } else if (port == 0x60) {
        value = keyboard.port60;
        // Counted only while the byte still waits, so reading the same byte twice counts once.
        if (keyboard.output_full)
            ++keyboard.taken_from_bios;
        keyboard.output_full = keyboard.output_mouse = false;
    } else if (port == 0x64) {
        // Bits 2 and 4: the self-test passed, the keyboard not inhibited.
        value = uint8_t(0x14 | keyboard.output_full | keyboard.output_mouse << 5);
    } else if (port == 0x21) {
        value = pic_mask;
    } else if (port == 0x3C9) {
        value = vga.dac[vga.read_index][vga.read_component];
        // After red, green and blue the next register follows by itself; the 8-bit index goes from
        // 255 to 0.
        if (++vga.read_component == 3) {
            vga.read_component = 0;
            ++vga.read_index;
        }
    } else {
        value = 0xFF;
    }
    note(Kind::PortIn, port, value);
    return value;
}

void Machine::port_out(uint16_t port, uint8_t value)
{
    // Traced before it takes effect, so an event at this operation sees the device as it was.
    step(Kind::PortOut, port, value);
    switch (port) {
    case 0x21:
        pic_mask = value;
        break;
    case 0x3C7:
        vga.read_index = value;
        vga.read_component = 0;
        break;
    case 0x3C8:
        vga.write_index = value;
        vga.write_component = 0;
        break;
    case 0x3C9:
        // The DAC holds 6 bits a component: FFh is kept as 3Fh.
        vga.dac[vga.write_index][vga.write_component] = value & 0x3F;
        if (++vga.write_component == 3) {
            vga.write_component = 0;
            ++vga.write_index;
        }
        break;
    default:
        break;
    }
}

void Machine::store(uint16_t offset, uint8_t value)
{
    step(Kind::Store, offset, value);
    video.frame[offset] = value;
}

void Machine::mouse_int(MouseRegisters& regs)
{
    step(Kind::MouseCall, regs.ax, regs.bx, regs.cx, regs.dx);
    // A scripted driver replaces the whole model, including the button state and the show count.
    if (mouse.driver) {
        mouse.driver(regs);
    } else {
        switch (regs.ax) {
        case 0x0000:
            regs.ax = mouse.reset_status;
            regs.bx = 2;
            break;
        case 0x0001:
            ++mouse.shown;
            break;
        case 0x0002:
            --mouse.shown;
            break;
        case 0x0003:
            regs.bx = mouse.buttons;
            regs.cx = mouse.x;
            regs.dx = mouse.y;
            break;
        // Other functions leave the registers as they were passed in.
        default:
            break;
        }
    }
    // A note, not a step: the answer carries the same operation number as its call.
    note(Kind::MouseAnswer, regs.ax, regs.bx, regs.cx, regs.dx);
}

}  // namespace sim

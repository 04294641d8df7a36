#include "mousestat.h"

#include "platform/platform.h"

MouseState mouse_state;
const char* button_label = "";

namespace {

// The keyboard controller (8042): its data port shows the last byte from
// the keyboard or the PS/2 mouse; its status, bit 0, that byte has not been
// read yet (the BIOS's interrupt handler reads it).
constexpr uint16_t keyboard_data_port = 0x60;
constexpr uint16_t keyboard_status_port = 0x64;
constexpr uint8_t output_buffer_full = 0x01;
constexpr uint8_t esc_make_code = 0x01;  // scan-code set 1

// Row 1 after its first word: with a driver the last 11 characters only.
constexpr char row1_rest[] = "Driver Not Installed !";

// The driver's coordinates count 8 units a text cell.
constexpr int units_per_cell_shift = 3;

// Registers the function does not use go in as 0, so nothing left over
// from earlier code can show in an answer the driver does not give.
MouseRegisters regs;

void driver_call(uint16_t function)
{
    // Through a local copy, which the compiler keeps in registers: one set
    // of stores for the answer, with a driver or without.
    MouseRegisters answer{function, 0, 0, 0};
    mouse_driver_call(answer);
    regs = answer;
}

// The labels of the button states 0 to 3 in one text, each at its offset:
// smaller than a switch, and than a table of pointers (a byte each where a
// pointer takes four; RIGHT is the end of LEFT AND RIGHT).
constexpr char label_text[] = "NONE\0LEFT\0LEFT AND RIGHT";
constexpr uint8_t label_offsets[] = {0, 5, 19, 10};

void set_button_label(uint8_t buttons)
{
    // A middle button and the like keep the last label.
    if (buttons < 4)
        button_label = label_text + label_offsets[buttons];
}

// The rest of a position row after its name: the value and the blanks
// behind it, which wipe what a longer value of the previous pass left (two
// digits). The name is written by the caller: here the value would be kept
// over that write (4 bytes more). noinline, else it goes in at both rows;
// the value as 32 bits, which the caller widens anyway: a 16-bit one the
// compiled code would widen here a second time.
[[gnu::noinline]] void show_position(uint32_t value)
{
    console_write_number(value);
    console_write("  ");
    console_line_end();
}

// Rows 3 to 5 from column 1. The blanks behind the label are as long as
// the longest label. noinline: the status loop around its call is then
// short enough for short jumps back to its start.
[[gnu::noinline]] void show_status()
{
    console_place_cursor(1, 3);
    console_write("X = ");
    show_position(mouse_state.X);
    console_write("Y = ");
    show_position(mouse_state.Y);
    console_write("BUTTONS = ");
    console_write(button_label);
    console_write("              ");
    console_line_end();
}

}  // namespace

bool reset_mouse_driver()
{
    driver_call(0x0000);
    return (regs.ax & 0xFF) != 0;
}

void show_mouse_cursor()
{
    driver_call(0x0001);
}

void hide_mouse_cursor()
{
    driver_call(0x0002);
}

void read_mouse_state(MouseState& state)
{
    driver_call(0x0003);
    state.X = regs.cx >> units_per_cell_shift;
    state.Y = regs.dx >> units_per_cell_shift;
    state.Buttons = uint8_t(regs.bx);
}

void program_main()
{
    console_clear();
    // "Mouse Installed !" or "Mouse Driver Not Installed !": the word the two
    // share, then the rest of either, both ends of one text.
    bool driver = reset_mouse_driver();
    console_write("Mouse ");
    if (driver)
        console_write(row1_rest + 11);
    else
        console_write(row1_rest);
    console_line_end();
    console_write("\"ESC\" To Exit..");
    console_line_end();
    show_mouse_cursor();
    // Esc is down when the keyboard BIOS took it as its last key and the
    // port still shows its make code. The port shows the PS/2 mouse's bytes
    // too, so the code there alone is not enough. And the port is read only
    // once the byte at it has been taken: a read while it waits takes it
    // from under the BIOS (on some controllers cancelling its interrupt), a
    // key never recorded or a mouse packet out of step. Nor is the port
    // read before the BIOS has an Esc: a mouse byte can still come in
    // between the status and the data read, so both are left to the passes
    // that may end.
    do {
        // The label from the state while the compiled code still holds the
        // buttons in a register; nothing shows it before row 5.
        read_mouse_state(mouse_state);
        set_button_label(mouse_state.Buttons);
        show_status();
    } while (!keyboard_took(esc_make_code) || port_read(keyboard_status_port) & output_buffer_full
             || port_read(keyboard_data_port) != esc_make_code);
    hide_mouse_cursor();
    program_end(0);
}

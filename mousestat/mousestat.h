// The mouse status viewer: the INT 33h driver's position and buttons, live,
// until the keyboard controller reads Esc.
#pragma once

#include <stdint.h>

struct MouseState {
    uint16_t X;       // column of the cell under the mouse, from 0
    uint16_t Y;       // row of the cell under the mouse, from 0
    uint8_t Buttons;  // bit 0 left, bit 1 right, further bits as the driver sets them
};

extern MouseState mouse_state;
extern const char* button_label;  // empty until a pass sees 0-3

bool reset_mouse_driver();
void show_mouse_cursor();
void hide_mouse_cursor();
void read_mouse_state(MouseState& state);

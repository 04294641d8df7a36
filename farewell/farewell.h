// The farewell screen: 65,535 random pixels in mode 13h, a key wait, back
// to 80 x 25 text and one closing line.
#pragma once

#include <stdint.h>

extern uint16_t loop_counter;

void set_graphics_mode();
void put_pixel(uint16_t x, uint16_t y, uint16_t colour);
void set_text_mode();
// The 65,535 pixels, the generator seeded.
void draw_field();

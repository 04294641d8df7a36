// The raster-bar demo: a title screen, then blue bands in the background
// made by rewriting colour register 0 all through each frame.
#pragma once

#include <stdint.h>

struct DacColour {
    uint8_t red, green, blue;
};

// Entries 1 to 126 at indexes 0 to 125.
extern DacColour GradientTable[126];
extern uint8_t gradient_index;
extern uint8_t hold_count;
extern DacColour current_colour;

void build_gradient();
bool in_vertical_retrace();
void run_raster_bars();
void show_title();

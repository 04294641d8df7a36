#include "farewell.h"

#include "platform/platform.h"

uint16_t loop_counter;

namespace {

constexpr uint16_t screen_width = 320;
constexpr uint16_t screen_height = 200;
constexpr uint16_t colours = 256;
constexpr uint16_t pixels = 65535;  // not one per place: places repeat, some stay black

}  // namespace

void set_graphics_mode()
{
    video_set_mode(0x13);
}

// The frame buffer selected (draw_field selects it once for the field).
void put_pixel(uint16_t x, uint16_t y, uint16_t colour)
{
    frame_buffer_put(uint16_t(screen_width * y + x), uint8_t(colour));
}

void set_text_mode()
{
    video_set_mode(0x03);
}

// The drawing loop, a routine of its own. flatten: the three draws and the
// pixel store are inlined, so that in the real-mode build the loop calls
// nothing and the generator's state, the counter and the ranges stay in
// registers from the first pixel to the last; the globals get their values
// when the loop ends. The frame buffer is selected once, after the seeding
// (which reads the BIOS data area through the same segment register).
[[gnu::flatten]] void draw_field()
{
    frame_buffer_select();
    // The test comes before the increment, so the 16-bit counter never wraps.
    uint16_t counter = 1;
    for (;;) {
        uint16_t x = random_draw(screen_width);
        uint16_t y = random_draw(screen_height);
        uint16_t colour = random_draw(colours);
        put_pixel(x, y, colour);
        if (counter == pixels)
            break;
        ++counter;
    }
    loop_counter = counter;
}

void program_main()
{
    set_graphics_mode();
    random_seed();
    draw_field();
    // The key stays in the buffer for whatever reads the keyboard next.
    while (!console_key_waiting()) {
    }
    set_text_mode();
    console_write("Thanks For Watching! .. Greatings From Veldrano.");
    console_line_end();
    console_line_end();
    program_end(0);
}

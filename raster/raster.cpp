#include "raster.h"

#include "platform/platform.h"

DacColour GradientTable[126];
uint8_t gradient_index;
uint8_t hold_count;
DacColour current_colour;

namespace {

constexpr uint16_t pic_mask_port = 0x21;
constexpr uint16_t dac_write_index = 0x3C8;
constexpr uint16_t dac_data = 0x3C9;
constexpr uint16_t input_status_1 = 0x3DA;
constexpr uint8_t vertical_retrace_bit = 0x08;
constexpr uint8_t last_entry = 126;
constexpr uint8_t passes_per_entry = 5;

void enable_all_interrupt_lines()
{
    port_write(pic_mask_port, 0x00);
}

inline void write_dac_colour_0(DacColour colour)
{
    port_write(dac_write_index, 0);
    port_write(dac_data, colour.red);
    port_write(dac_data, colour.green);
    port_write(dac_data, colour.blue);
}

}  // namespace

void build_gradient()
{
    for (uint8_t i = 1; i <= 63; ++i)
        GradientTable[i - 1] = DacColour{0, 0, i};
    for (uint8_t i = 1; i <= 63; ++i)
        GradientTable[63 + i - 1] = DacColour{0, 0, uint8_t(63 - i)};
}

bool in_vertical_retrace()
{
    return port_read(input_status_1) & vertical_retrace_bit;
}

void run_raster_bars()
{
    gradient_index = 1;
    for (;;) {
        // Restart: every frame's walk begins at entry 1.
        hold_count = 1;
        gradient_index = 1;
        do {
            if (gradient_index > last_entry)
                gradient_index = 1;
            current_colour = GradientTable[gradient_index - 1];
            // The colour is taken before the advance, so the pass that
            // advances still writes the old entry: passes_per_entry + 1
            // passes after a restart, passes_per_entry after that.
            if (hold_count == passes_per_entry + 1) {
                ++gradient_index;
                hold_count = 1;
            }
            ++hold_count;
            write_dac_colour_0(current_colour);
        } while (!in_vertical_retrace());
        if (console_key_waiting())
            return;
    }
}

void show_title()
{
    console_clear();
    port_write(pic_mask_port, 0x01);  // timer line IRQ0 masked, the rest enabled
    // A break reported at a line end of the title ends the program here,
    // before the end sequence: the timer must not stay masked, or the BIOS
    // clock stops for whatever runs next.
    console_on_break(enable_all_interrupt_lines);
    build_gradient();
    console_set_foreground(15);
    console_write("                                 HI EVERYONE !           ");
    console_line_end();
    console_write("                                 -------------           ");
    console_line_end();
    console_write("         This is the example for the RASTER EFFECT wrote by VELDRANO");
    console_line_end();
    console_line_end();
    console_place_cursor(1, 20);
    console_write("                            Press Any Key To Continue");
    console_line_end();
    // From here a break is reported at the program end, after the mask has
    // gone back to 00h anyway.
    console_on_break(nullptr);
}

void program_main()
{
    show_title();
    run_raster_bars();
    enable_all_interrupt_lines();
    write_dac_colour_0(DacColour{0, 0, 0});
    program_end(0);
}

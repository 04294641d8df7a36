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

// By reference: each byte then goes from the table to AL right before its
// OUT, with no copy of the colour held in registers.
inline void write_dac_colour_0(const DacColour& colour)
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

// The pass is shaped for the register allocator: the walk is a pointer into
// the table and the hold count a byte register, and the globals are brought
// up to date only where code outside the loop runs (the key test, the
// return). The advance that step 5 makes at hold count 6 is carried out at
// the start of the next pass instead (hold count 7 marks it), so the colour
// goes to the DAC straight from the entry and the pass needs no copy of the
// old pointer; the port operations are the same, in the same order.
// flatten: the retrace test is inlined, so the pass is one straight loop.
[[gnu::flatten]] void run_raster_bars()
{
    gradient_index = 1;
    for (;;) {
        // Restart: every frame's walk begins at entry 1.
        const DacColour* entry = GradientTable;
        uint8_t hold = 1;
        do {
            // The count starts at 1 after a restart and comes to every
            // later entry at 2: passes_per_entry + 1 passes for entry 1,
            // passes_per_entry for each one after it.
            if (hold == passes_per_entry + 2) {
                ++entry;
                hold = 2;
            }
            if (entry == GradientTable + last_entry)
                entry = GradientTable;
            write_dac_colour_0(*entry);
            ++hold;
        } while (!in_vertical_retrace());
        // The state as the steps leave it: the advance pending at hold
        // count 7 is already made. The barrier makes the compiler read the
        // colour again here rather than hold a byte of it in the loop.
        asm("" ::: "memory");
        bool advanced = hold == passes_per_entry + 2;
        current_colour = *entry;
        gradient_index = uint8_t(entry - GradientTable + 1 + advanced);
        hold_count = advanced ? 2 : hold;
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

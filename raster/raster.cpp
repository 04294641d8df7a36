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
    // Through one pointer that the compiler may not see through (the empty
    // asm): indexed from the table's start, the second loop's stores take
    // a 32-bit displacement each.
    DacColour* entry = GradientTable;
    for (uint8_t i = 1; i <= 63; ++i) {
        asm("" : "+r"(entry));
        *entry++ = DacColour{0, 0, i};
    }
    for (uint8_t i = 1; i <= 63; ++i) {
        asm("" : "+r"(entry));
        *entry++ = DacColour{0, 0, uint8_t(63 - i)};
    }
}

bool in_vertical_retrace()
{
    return port_read(input_status_1) & vertical_retrace_bit;
}

// The pass is shaped for the instruction count (each instruction is a cycle
// in the emulators, while a port access costs the same whatever code makes
// it), with the port operations exactly those of the steps:
// - the three colour bytes go to 3C9h straight from the table by one REP
//   OUTSB (port_write_bytes), which leaves the pointer on the next entry:
//   that is the advance, and a pass that holds its entry steps back;
// - the hold count shares ECX with the byte count of REP OUTSB: the passes
//   left on the entry after this one in the upper half (5 after a restart,
//   4 for each later entry), 3 in CX, which REP OUTSB leaves 0. One ADD of
//   FFFF0003h then puts the 3 back and counts the pass, and its carry is
//   the counter test: set while passes were left. The advance is made in
//   the pass that uses up the count, the same entries in the same order as
//   counting up to 6;
// - the range test goes with the advance, the only place the pointer moves
//   on for good: past entry 126 the walk goes on at entry 1 there, where
//   the steps wait for the next pass (index 127 in between);
// - the retrace test is in_vertical_retrace, inlined: a read and a TEST.
//   What it answers is a boolean, so the 0 for 3C8h is loaded anew each
//   pass (one instruction) where a loop by hand writes the 0 its AND left;
// - the globals are brought up to date only where code outside the loop
//   runs (the key test, the return).
void run_raster_bars()
{
    constexpr uint32_t one_pass = 0xFFFF0000u | sizeof(DacColour);  // -1 in the upper half
    constexpr uint32_t restarted = uint32_t(passes_per_entry) << 16 | sizeof(DacColour);
    constexpr uint32_t moved_on = uint32_t(passes_per_entry - 1) << 16 | sizeof(DacColour);
    const uint8_t* const first = &GradientTable[0].red;
    const uint8_t* const past_last = &GradientTable[last_entry - 1].red + sizeof(DacColour);
    gradient_index = 1;
    for (;;) {
        // Restart: every frame's walk begins at entry 1, six passes on it.
        const uint8_t* next = first;
        uint32_t count = restarted;
        bool wrapped = false;  // the walk went on past entry 126 since
        do {
            port_write(dac_write_index, 0);
            port_write_bytes(dac_data, next, count);  // red, green, blue
            if (__builtin_add_overflow(count, one_pass, &count)) {
                next -= sizeof(DacColour);
            } else {
                count = moved_on;
                if (next == past_last) {
                    next = first;
                    wrapped = true;
                }
            }
        } while (!in_vertical_retrace());
        // The state as the steps leave it. A pass that advanced wrote the
        // entry before the next one and left the count of an advance (5
        // passes left), as the first pass after a restart does on entry 1;
        // one that advanced onto entry 1 went past entry 126, and the steps
        // then stand at index 127.
        const DacColour* entry = reinterpret_cast<const DacColour*>(next);
        uint8_t passes_left = uint8_t((count >> 16) + 1);
        bool advanced = passes_left == passes_per_entry && (entry != GradientTable || wrapped);
        bool past_last_entry = advanced && entry == GradientTable;
        current_colour = past_last_entry ? GradientTable[last_entry - 1] : entry[advanced ? -1 : 0];
        gradient_index = past_last_entry ? last_entry + 1 : uint8_t(entry - GradientTable + 1);
        hold_count = uint8_t(passes_per_entry + 2 - passes_left);
        if (console_key_waiting())
            return;
    }
}

namespace {

// The title as pieces of one text, each at its byte offset: the rows' runs
// of blanks are the ends of one run of 33, where each row carried its own
// (some 90 bytes of text fewer), and a table of offsets with the line ends
// and the cursor placing among them takes less code than a call each. The
// pieces put the same cells on the screen as whole rows would: the cursor
// moves on after each.
constexpr char title_text[] =
    "                                 \0"  // 33 blanks
    "HI EVERYONE !\0"
    "-------------\0"
    "This is the example for the RASTER EFFECT wrote by VELDRANO\0"
    "Press Any Key To Continue";
constexpr uint8_t hi_everyone = 34, underline = 48, example = 62, press_any_key = 122;
static_assert(title_text[hi_everyone - 1] == 0 && title_text[underline - 1] == 0 &&
              title_text[example - 1] == 0 && title_text[press_any_key - 1] == 0 &&
              sizeof title_text == press_any_key + 26, "the title's pieces moved");
constexpr uint8_t blanks(uint8_t count) { return uint8_t(33 - count); }
constexpr uint8_t end_row = 0xFF;        // console_line_end
constexpr uint8_t to_prompt_row = 0xFE;  // column 1, row 20
constexpr uint8_t title_pieces[] = {
    blanks(33), hi_everyone, blanks(11), end_row,
    blanks(33), underline, blanks(11), end_row,
    blanks(9), example, end_row,
    end_row,
    to_prompt_row, blanks(28), press_any_key, end_row,
};

}  // namespace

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
    for (uint8_t piece : title_pieces) {
        if (piece == end_row)
            console_line_end();
        else if (piece == to_prompt_row)
            console_place_cursor(1, 20);
        else
            console_write(title_text + piece);
    }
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

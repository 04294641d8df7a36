// The BIOS-level primitives in real mode: every BIOS, DOS and driver call
// goes through bios_int (startup.S), which keeps all registers but the four
// the calls answer in, and the BIOS data area (segment 40h) is read
// directly where it holds the answer.
#include "bios.h"
#include "platform.h"
#include "platform_hw.h"

namespace {

constexpr uint16_t bios_data = 0x40;
constexpr uint8_t break_interrupt = 0x1B;


uint32_t saved_break_vector;
bool break_hooked;

// AX with the vector address of interrupt number in the upper half, as
// bios_int (startup.S) takes it. Each call below names the registers it
// loads as inputs and AX (BX CX DX for the mouse driver) as its answer:
// the trampoline keeps every other register whatever the handler does.
constexpr uint32_t call(uint8_t number, uint16_t ax)
{
    return uint32_t(number) << 18 | ax;
}

}  // namespace

// The Ctrl-Break stub (startup.S) and the mark it sets through CS.
extern "C" {
void break_stub();
volatile uint8_t bios_break_flag;
}

uint16_t bios_video_state()
{
    uint16_t ax, bx;
    asm volatile("callw bios_int_answers"
                 : "=a"(ax), "=b"(bx)
                 : "a"(call(0x10, 0x0F00))
                 : "cx", "dx");
    return uint16_t((bx & 0xFF00) | (ax & 0x7F));
}

void bios_set_video_mode(uint8_t mode)
{
    uint16_t ax;
    asm volatile("callw bios_int" : "=a"(ax) : "a"(call(0x10, mode)) : "memory");
}

void bios_set_display_page(uint8_t page)
{
    uint16_t ax;
    asm volatile("callw bios_int" : "=a"(ax) : "a"(call(0x10, uint16_t(0x0500 | page))));
}

uint8_t bios_columns()
{
    return far_read8(bios_data, 0x4A);
}

uint8_t bios_rows()
{
    // 40:84 holds rows - 1 on EGA and VGA; older adapters leave it 0.
    uint8_t last = far_read8(bios_data, 0x84);
    return last ? uint8_t(last + 1) : 25;
}

uint16_t bios_cursor()
{
    return far_read16(bios_data, 0x50);
}

void bios_set_cursor(uint16_t at)
{
    uint16_t ax;
    asm volatile("callw bios_int" : "=a"(ax) : "a"(call(0x10, 0x0200)), "b"(0), "d"(at));
}

uint8_t bios_attribute_at_cursor()
{
    uint16_t ax;
    asm volatile("callw bios_int" : "=a"(ax) : "a"(call(0x10, 0x0800)), "b"(0));
    return uint8_t(ax >> 8);
}

void bios_put_cells(uint16_t at, const char* text, uint8_t count, uint8_t attribute)
{
    if (!count)
        return;
    // Text memory of page 0: B000h in the monochrome mode 7, B800h otherwise.
    uint16_t segment = far_read8(bios_data, 0x49) == 7 ? 0xB000 : 0xB800;
    uint16_t offset =
        uint16_t((cursor_row(at) * far_read16(bios_data, 0x4A) + cursor_column(at)) * 2);
    // LODSB takes the character into AL beside the attribute in AH, STOSW
    // stores the cell: two instructions a cell, ES borrowed for STOSW.
    uint32_t cells = count;
    uint16_t cell = uint16_t(attribute << 8);
    asm volatile("pushw %%es\n\t"
                 "movw %w[segment], %%es\n"
                 "1:\tlodsb\n\t"
                 "stosw\n\t"
                 "loop 1b\n\t"
                 "popw %%es"
                 : "+S"(text), "+D"(offset), "+c"(cells), "+a"(cell)
                 : [segment] "r"(segment),
                   "m"(*(const char(*)[256])text)
                 : "memory");
}

void bios_scroll_up(uint8_t lines, uint8_t columns, uint8_t rows, uint8_t attribute)
{
    uint16_t ax;
    asm volatile("callw bios_int"
                 : "=a"(ax)
                 : "a"(call(0x10, uint16_t(0x0600 | lines))), "b"(uint16_t(attribute << 8)),
                   "c"(0), "d"(uint16_t((rows - 1) << 8 | (columns - 1))));
}

bool bios_key_waiting()
{
    uint16_t ax;
    bool empty;
    asm volatile("callw bios_int" : "=a"(ax), "=@ccz"(empty) : "a"(call(0x16, 0x0100)));
    return !empty;
}

void bios_key_take()
{
    uint16_t ax;
    asm volatile("callw bios_int" : "=a"(ax) : "a"(call(0x16, 0x0000)));
}

bool bios_break_marked()
{
    return bios_break_flag != 0;
}

void bios_break_clear()
{
    bios_break_flag = 0;
}

uint32_t bios_ticks()
{
    return far_read32(bios_data, 0x6C);
}

uint32_t bios_vector(uint8_t number)
{
    // Offset first, then segment: read as one dword the segment is the
    // high word already.
    return far_read32(0, uint16_t(number * 4));
}

uint8_t bios_peek(uint16_t segment, uint16_t offset)
{
    return far_read8(segment, offset);
}

void bios_mouse_int(MouseRegisters& regs)
{
    uint32_t ax = call(0x33, regs.ax);
    asm volatile("callw bios_int_answers"
                 : "+a"(ax), "+b"(regs.bx), "+c"(regs.cx), "+d"(regs.dx));
    regs.ax = uint16_t(ax);
}

void bios_startup()
{
    // One 32-bit store replaces offset and segment together, so the
    // keyboard interrupt never sees half a vector.
    uint16_t here;
    asm("movw %%cs, %w0" : "=r"(here));
    saved_break_vector = far_read32(0, break_interrupt * 4);
    far_write32(0, break_interrupt * 4,
                uint32_t(here) << 16 | uint16_t(uintptr_t(&break_stub)));
    break_hooked = true;
}

void bios_exit(uint8_t code)
{
    if (break_hooked)
        far_write32(0, break_interrupt * 4, saved_break_vector);
    asm volatile("callw bios_int" : : "a"(call(0x21, uint16_t(0x4C00 | code))));
    __builtin_unreachable();
}

// The BIOS-level primitives in real mode: one inline asm statement per BIOS
// call, with every register the call changes named as an output or clobber,
// and the BIOS data area (segment 40h) read directly where it holds the
// answer.
#include "bios.h"
#include "platform.h"
#include "platform_hw.h"

namespace {

constexpr uint16_t bios_data = 0x40;
constexpr uint8_t break_interrupt = 0x1B;


uint32_t saved_break_vector;
bool break_hooked;

}  // namespace

// The Ctrl-Break stub (startup.S) and the mark it sets through CS.
extern "C" {
void break_stub();
volatile uint8_t bios_break_flag;
}

uint8_t bios_video_mode()
{
    uint16_t ax;
    asm volatile("int $0x10" : "=a"(ax) : "a"(uint16_t(0x0F00)) : "bx", "cc");
    return uint8_t(ax) & 0x7F;
}

void bios_set_video_mode(uint8_t mode)
{
    // Some BIOSes change BP and more on a mode set: save BP, clobber the rest.
    uint16_t ax = mode;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax)
                 :
                 : "bx", "cx", "dx", "si", "di", "cc", "memory");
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
    asm volatile("int $0x10" : : "a"(uint16_t(0x0200)), "b"(uint16_t(0)), "d"(at) : "cc");
}

uint8_t bios_attribute_at_cursor()
{
    uint16_t ax;
    asm volatile("int $0x10" : "=a"(ax) : "a"(uint16_t(0x0800)), "b"(uint16_t(0)) : "cc");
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
    // INT 10h AH=06h is known to change BP on some BIOSes.
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 :
                 : "a"(uint16_t(0x0600 | lines)), "b"(uint16_t(attribute << 8)),
                   "c"(uint16_t(0)), "d"(uint16_t((rows - 1) << 8 | (columns - 1)))
                 : "cc", "memory");
}

bool bios_key_waiting()
{
    bool empty;
    uint16_t ax = 0x0100;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(empty));
    return !empty;
}

void bios_key_take()
{
    uint16_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "cc");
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
    uint32_t raw = far_read32(0, uint16_t(number * 4));
    return raw << 16 | raw >> 16;
}

uint8_t bios_peek(uint16_t segment, uint16_t offset)
{
    return far_read8(segment, offset);
}

void bios_mouse_int(MouseRegisters& regs)
{
    asm volatile("int $0x33"
                 : "+a"(regs.ax), "+b"(regs.bx), "+c"(regs.cx), "+d"(regs.dx)
                 :
                 : "si", "di", "cc");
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
    asm volatile("int $0x21" : : "a"(uint16_t(0x4C00 | code)));
    __builtin_unreachable();
}

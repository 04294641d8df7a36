// The machine primitives in real mode. Every call into the BIOS or the
// mouse driver goes through its routine in startup.S (video_bios,
// keyboard_bios, mouse_driver), which keeps every register but the answer
// whatever the handler does; the asm statements here name only the answer
// registers (AX and BX, and CX DX from the mouse driver) as changed. The
// BIOS data area is read directly where it holds the answer (memory.h).
//
// The asm loads the function numbers as 8-bit immediates: the compiled code
// would load each as a 32-bit value, two to four bytes more.
#include "bios.h"

#include "memory.h"

#define VIDEO_BIOS(function) "movb $" #function ", %%ah\n\tcallw video_bios"
#define KEYBOARD_BIOS(function) "movb $" #function ", %%ah\n\tcallw keyboard_bios"

namespace {

constexpr uint8_t break_interrupt = 0x1B;
uint32_t saved_break_vector;

}  // namespace

// The Ctrl-Break stub (startup.S) and the mark it sets through CS.
extern "C" {
void break_stub();
volatile uint8_t break_mark;
}

uint16_t video_state()
{
    // The mode put beside the page in BX by two 8-bit instructions, where
    // the compiled code masks and merges in 32 bits.
    uint16_t state;
    asm volatile(VIDEO_BIOS(0x0F) "\n\tmovb %%al, %%bl\n\tandb $0x7F, %%bl"
                 : "=b"(state) : : "eax", "cc", "memory");
    return state;
}

// A constant AL goes into AX beside the function in one 16-bit MOV (3
// bytes), where the compiled code clears or loads EAX and the asm then sets
// AH (4 to 5 bytes).
void video_set_mode(uint8_t mode)
{
    if (__builtin_constant_p(mode))
        asm volatile("movw $0x0000 | %c0, %%ax\n\tcallw video_bios"
                     : : "n"(mode) : "eax", "ebx", "cc", "memory");
    else
        asm volatile(VIDEO_BIOS(0x00) : "+a"(mode) : : "ebx", "cc", "memory");
}

void video_show_page(uint8_t page)
{
    if (__builtin_constant_p(page))
        asm volatile("movw $0x0500 | %c0, %%ax\n\tcallw video_bios"
                     : : "n"(page) : "eax", "ebx", "cc", "memory");
    else
        asm volatile(VIDEO_BIOS(0x05) : "+a"(page) : : "ebx", "cc", "memory");
}

uint16_t video_size()
{
    // 40:84 holds rows - 1 on EGA and VGA; older adapters leave it 0.
    uint16_t size;
    asm volatile("movb %%fs:%c1, %%al\n\t"
                 "movb %%fs:%c2, %%ah\n\t"
                 "testb %%ah, %%ah\n\t"
                 "jnz 1f\n\t"
                 "movb $24, %%ah\n"
                 "1:\tincb %%ah"
                 : "=a"(size) : "i"(bios_data::columns), "i"(bios_data::last_row) : "cc");
    return size;
}

uint16_t video_cursor()
{
    return low_read16<bios_data::cursor_page_0>();
}

// always_inline: a call is then the MOV into DX and the CALL of the
// routine. The compiler doubts it can inline a function other files call;
// with -flto it does, so that doubt is not shown.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] void video_set_cursor(uint16_t at)
{
    // The position straight into DX by an asm input: as an argument of a
    // call it would be widened to 32 bits first (4 bytes), and a constant
    // one loaded as 32 bits (6 bytes, where a 16-bit MOV takes 3, and an
    // XOR for the top left corner 2).
    if (__builtin_constant_p(at) && at == 0)
        asm volatile("xorw %%dx, %%dx\n\tcallw video_cursor_bios"
                     : : : "eax", "ebx", "edx", "cc", "memory");
    else if (__builtin_constant_p(at))
        asm volatile("movw $%c0, %%dx\n\tcallw video_cursor_bios"
                     : : "n"(at) : "eax", "ebx", "edx", "cc", "memory");
    else
        asm volatile("callw video_cursor_bios" : : "d"(at) : "eax", "ebx", "cc", "memory");
}
#pragma GCC diagnostic pop

uint16_t video_cell_at_cursor()
{
    // Page 0 in BH by a 16-bit XOR in the asm: the compiled code clears EBX.
    uint16_t cell;
    asm volatile("xorw %%bx, %%bx\n\t" VIDEO_BIOS(0x08) : "=a"(cell) : : "ebx", "cc", "memory");
    return cell;
}

const char* video_put_text(uint16_t& at, const char* text, uint16_t columns_attribute)
{
    // Text memory of page 0: B000h in the monochrome mode 7, B800h
    // otherwise; the cell at (row * columns + column) * 2. Then one loop:
    // LODSB takes the character into AL beside the attribute in AH, the end
    // of the text stops it (SI back on the zero), STOSW stores the cell,
    // LOOP counts the room left in the row down; the cells stored move the
    // cursor on. All in 16-bit instructions, which need no prefix here; ES
    // is borrowed for STOSW, and DI left changed, as every call may
    // (cmake/DosProgram.cmake). The columns and the attribute come in BX,
    // where the compiled caller builds them straight in: given in CX, the
    // count's register, it builds them in EAX and copies them over.
    asm volatile("pushw %%es\n\t"
                 "movb %%dh, %%al\n\t"
                 "mulb %%fs:%c[columns]\n\t"
                 "movzbw %%dl, %%di\n\t"
                 "addw %%ax, %%di\n\t"
                 "addw %%di, %%di\n\t"
                 "movw $0xB800, %%ax\n\t"
                 "cmpb $7, %%fs:%c[mode]\n\t"
                 "jne 1f\n\t"
                 "movb $0xB0, %%ah\n"
                 "1:\tmovw %%ax, %%es\n\t"
                 "movb %%bh, %%ah\n\t"
                 "subb %%dl, %%bl\n\t"
                 "xorb %%bh, %%bh\n\t"
                 "movw %%bx, %%cx\n"
                 "2:\tlodsb\n\t"
                 "testb %%al, %%al\n\t"
                 "jz 3f\n\t"
                 "stosw\n\t"
                 "loop 2b\n\t"
                 "incw %%si\n"
                 "3:\tdecw %%si\n\t"
                 "subw %%cx, %%bx\n\t"
                 "addw %%bx, %%dx\n\t"
                 "popw %%es"
                 : "+S"(text), "+b"(columns_attribute), "+d"(at)
                 : [columns] "i"(bios_data::columns), [mode] "i"(bios_data::video_mode),
                   "m"(*(const char(*)[256])text)
                 : "eax", "ecx", "edi", "cc", "memory");
    return text;
}

void video_scroll_up(uint8_t lines, uint16_t size, uint16_t blank)
{
    // The BIOS takes the top left cell in CX, the bottom right one in DX.
    if (__builtin_constant_p(lines))
        asm volatile("xorw %%cx, %%cx\n\tsubw $0x0101, %%dx\n\tmovw $0x0600 | %c1, %%ax\n\tcallw video_bios"
                     : "+b"(blank), "+d"(size) : "n"(lines) : "eax", "ecx", "cc", "memory");
    else
        asm volatile("xorw %%cx, %%cx\n\tsubw $0x0101, %%dx\n\t" VIDEO_BIOS(0x06)
                     : "+a"(lines), "+b"(blank), "+d"(size) : : "ecx", "cc", "memory");
}

// The enhanced keyboard functions (AH=11h, 10h): the standard ones (01h,
// 00h) take the keystrokes only they can report (F11, F12, Ctrl or Alt with
// the arrows and others) out of the buffer unseen and answer "no key".
bool keyboard_key_waiting()
{
    bool empty;
    uint16_t ax;
    asm volatile(KEYBOARD_BIOS(0x11) : "=a"(ax), "=@ccz"(empty) : : "ebx", "memory");
    return !empty;
}

void keyboard_key_take()
{
    uint16_t ax;
    asm volatile(KEYBOARD_BIOS(0x10) : "=a"(ax) : : "ebx", "cc", "memory");
}

bool keyboard_took(uint8_t scan_code)
{
    // The buffer is a ring of words in segment 40h from the offset at 40:80
    // to the one at 40:82, the head (40:1A) the oldest keystroke, the tail
    // (40:1C) the next free word; each pair is read by one LGS, the second
    // word into GS (which the compiled code does not use). The ring is full
    // when the word before the head (the ring's last word when the head is
    // at its start) is the tail. The newest keystroke is the word before
    // the tail, unwrapped the same way; its scan code is the high byte, at
    // 0:(3FFh + the tail so unwrapped).
    bool took;
    asm volatile("lgsw %%fs:%c[start], %%di\n\t"
                 "movw %%gs, %%cx\n\t"
                 "lgsw %%fs:%c[head], %%dx\n\t"
                 "movw %%gs, %%bx\n\t"
                 "cmpw %%di, %%dx\n\t"
                 "jne 1f\n\t"
                 "movw %%cx, %%dx\n"
                 "1:\tdecw %%dx\n\t"
                 "decw %%dx\n\t"
                 "cmpw %%bx, %%dx\n\t"
                 "je 3f\n\t"
                 "cmpw %%di, %%bx\n\t"
                 "jne 2f\n\t"
                 "movw %%cx, %%bx\n"
                 "2:\tcmpb %[code], %%fs:0x3FF(%%bx)\n"
                 "3:"
                 : "=@ccz"(took)
                 : [code] "qi"(scan_code), [head] "i"(bios_data::key_head), [start] "i"(bios_data::key_start)
                 : "ebx", "ecx", "edx", "edi");
    return took;
}

uint32_t bios_ticks()
{
    return low_read32<bios_data::ticks>();
}

void break_hook()
{
    // The stub's address with CS: PUSH CS, PUSH the offset, one 32-bit POP.
    uint32_t stub;
    asm("pushw %%cs\n\tpushw $break_stub\n\tpopl %0" : "=r"(stub));
    saved_break_vector = low_exchange32<vector_address(break_interrupt)>(stub);
}

bool break_take()
{
    // The stub sets the mark to 1: one SHR clears it and puts it in CF,
    // where a load, a test and a store of 0 take 12 bytes. One
    // instruction, so a break between the test and the clear is not lost.
    bool marked;
    asm volatile("shrb %0" : "+m"(break_mark), "=@ccc"(marked));
    return marked;
}

void break_unhook()
{
    // By DOS (AH=25h, DS:DX): FS, through which the hook went, is the
    // platform's segment 0 only as long as no interrupt handler has changed
    // it, and a faulty resident one may have by now. AX is kept (2 bytes):
    // the process end that follows has its exit code there.
    asm volatile("pushw %%ds\n\t"
                 "pushw %%ax\n\t"
                 "ldsw %0, %%dx\n\t"
                 "movw $0x2500 | %c1, %%ax\n\t"
                 "int $0x21\n\t"
                 "popw %%ax\n\t"
                 "popw %%ds"
                 : : "m"(saved_break_vector), "i"(break_interrupt) : "edx", "memory");
}

uint8_t vector_first_byte(uint8_t number)
{
    // LGS loads the vector as GS:BX in one instruction; the segment ORed
    // with the offset is zero for the null vector only.
    uint8_t value;
    uint16_t offset, segment;
    asm volatile("lgsw %%fs:%3, %1\n\t"
                 "movb %%gs:(%1), %0\n\t"
                 "movw %%gs, %2\n\t"
                 "orw %1, %2\n\t"
                 "jnz 1f\n\t"
                 "movb $0xCF, %0\n"
                 "1:"
                 : "=q"(value), "=&b"(offset), "=&r"(segment)
                 : "m"(low_dword(vector_address(number)))
                 : "cc");
    return value;
}

void mouse_driver_int(MouseRegisters& regs)
{
    asm volatile("callw mouse_driver"
                 : "+a"(regs.ax), "+b"(regs.bx), "+c"(regs.cx), "+d"(regs.dx)
                 :
                 : "cc", "memory");
}

void dos_exit(uint8_t code)
{
    asm volatile("movb $0x4C, %%ah\n\tint $0x21" : : "a"(code));
    __builtin_unreachable();
}

// The DOS backend's helpers for the platform's own code (console.cpp):
// never included by a program, nor by a header a program includes.
#pragma once

#include <stdint.h>

// Calls the routine as a CALLW: the compiled code's own indirect call would
// be a 32-bit one (docs/design.md, "The 16-bit call contract"); the routine
// keeps ESI and EBP as every compiled function does.
inline void call_routine(void (*routine)())
{
    asm volatile("callw *%%ax" : "+a"(routine) : : "ebx", "ecx", "edx", "edi", "cc", "memory");
}

// A text's address as the console's write routine takes it: the offset in
// the low half of a register, the upper half as it happens to be. The
// compiled code loads a constant address as 32 bits (6 bytes); here it is a
// 16-bit MOV (3 bytes) with the 16-bit relocation. A text in a register
// costs a 16-bit MOV of 2 bytes.
using text_register_t = uint32_t;
inline uint32_t text_register(const char* text)
{
    uint32_t whole;
    asm("movw %w1, %w0" : "=r"(whole) : "rmi"(text));
    return whole;
}

// The text back from such a register: its low half, the image being below
// 64 KiB.
inline const char* text_of(uint32_t whole)
{
    return reinterpret_cast<const char*>(uintptr_t(uint16_t(whole)));
}

// A byte in the low byte of a register, the rest as it happens to be, for a
// routine that takes the byte alone: a constant is one 8-bit MOV (2 bytes),
// where the compiled code loads the whole register (3 to 5).
using byte_register_t = uint32_t;
inline uint32_t byte_register(uint8_t value)
{
    uint32_t whole;
    asm("movb %1, %b0" : "=q"(whole) : "qi"(value));
    return whole;
}

// The decimal digits of magnitude, and a minus sign before them when
// negative, stored backwards from just before end; where they start, as
// the console's write routine takes a text (text_register). DI walks the
// buffer with 16-bit addressing (no prefix), the digit comes from one DIV
// by 10 in EBX or ECX, and the quotient is tested as the DIV leaves it.
inline text_register_t decimal_text(uint32_t magnitude, bool negative, char* end)
{
    uint32_t text;
    asm("movw %w[end], %%di\n"
        "1:\tdecw %%di\n\t"
        "xorl %%edx, %%edx\n\t"
        "divl %[ten]\n\t"
        "addb $'0', %%dl\n\t"
        "movb %%dl, (%%di)\n\t"
        "testl %%eax, %%eax\n\t"
        "jnz 1b"
        : "+a"(magnitude), "=&D"(text), "=m"(*(char(*)[11])(end - 11))
        : [ten] "r"(10u), [end] "rmi"(end)
        : "edx", "cc");
    if (negative)
        asm("decw %%di\n\tmovb $'-', (%%di)" : "+D"(text) : : "memory");
    return text;
}

// Real-mode primitives for the hot paths, inline so that each is a single
// instruction or two in the programs' loops.
//
// Far memory goes through FS: the compiled -m16 code never uses it, and it
// assumes DS = ES = SS for everything else. Offsets are passed as 32-bit
// values, since the compiled code addresses with 32-bit registers and a
// stray upper half would fault past the 64 KiB segment limit.
#pragma once

#include <stdint.h>

inline uint8_t port_read(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void port_write(uint16_t port, uint8_t value)
{
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

inline void set_fs(uint16_t segment)
{
    asm volatile("movw %w0, %%fs" : : "rm"(segment));
}

inline uint8_t far_read8(uint16_t segment, uint16_t offset)
{
    uint8_t value;
    set_fs(segment);
    asm volatile("movb %%fs:(%1), %b0" : "=q"(value) : "r"(uint32_t(offset)));
    return value;
}

inline uint16_t far_read16(uint16_t segment, uint16_t offset)
{
    uint16_t value;
    set_fs(segment);
    asm volatile("movw %%fs:(%1), %w0" : "=r"(value) : "r"(uint32_t(offset)));
    return value;
}

inline uint32_t far_read32(uint16_t segment, uint16_t offset)
{
    uint32_t value;
    set_fs(segment);
    asm volatile("movl %%fs:(%1), %0" : "=r"(value) : "r"(uint32_t(offset)));
    return value;
}

inline void far_write16(uint16_t segment, uint16_t offset, uint16_t value)
{
    set_fs(segment);
    asm volatile("movw %w0, %%fs:(%1)" : : "r"(value), "r"(uint32_t(offset)));
}

inline void far_write32(uint16_t segment, uint16_t offset, uint32_t value)
{
    set_fs(segment);
    asm volatile("movl %0, %%fs:(%1)" : : "r"(value), "r"(uint32_t(offset)));
}

// One byte of the mode-13h frame buffer at A000h:offset.
inline void frame_buffer_store(uint16_t offset, uint8_t value)
{
    set_fs(0xA000);
    asm volatile("movb %b0, %%fs:(%1)" : : "q"(value), "r"(uint32_t(offset)));
}

// Only the simulated PC records draws.
inline void platform_trace_draw(uint16_t, uint16_t) {}

// The 64-bit product a * b as its low and high words: one MUL. As C++ the
// product is a 64-bit value, which the register allocator keeps poorly in
// 32-bit code; here the two halves are plain registers.
inline void multiply_wide(uint32_t a, uint32_t b, uint32_t& low, uint32_t& high)
{
    asm("mull %3" : "=a"(low), "=d"(high) : "0"(a), "rm"(b) : "cc");
}

// The length of text up to its terminating zero, at most limit: one
// REPNE SCASB (ES = DS).
inline uint8_t text_length(const char* text, uint8_t limit)
{
    if (!limit)
        return 0;
    const char* end = text;
    uint32_t left = limit;
    bool found;
    asm("repne scasb"
        : "+D"(end), "+c"(left), "=@ccz"(found)
        : "a"(0), "m"(*(const char(*)[256])text));
    return uint8_t(end - text - found);
}

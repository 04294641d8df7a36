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

// The low half of count in bytes from bytes to the port, one OUT each, and
// bytes moved on past them: one REP OUTSB (DS:SI, DF clear as the compiled
// code keeps it), where a MOV to AL and an OUT take two instructions for
// each byte. In 16-bit code it counts in CX alone, so it leaves the low
// half of count 0 and the upper half as it was: a caller may keep a count
// of its own there.
inline void port_write_bytes(uint16_t port, const uint8_t*& bytes, uint32_t& count)
{
    asm volatile("rep outsb"
                 : "+S"(bytes), "+c"(count)
                 : "d"(port), "m"(*(const uint8_t(*)[0xFFFF])bytes));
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

// The mode-13h frame buffer for the frame_buffer_put calls that follow:
// FS = A000h, until something else loads FS (the far_* helpers do).
inline void frame_buffer_select()
{
    set_fs(0xA000);
}

// One byte at A000h:offset, the frame buffer selected: a single MOV. The
// offset is taken as 16 bits through DI, one of the registers 16-bit
// addressing allows, so it needs no zero extension either.
inline void frame_buffer_put(uint16_t offset, uint8_t value)
{
    asm volatile("movb %b0, %%fs:(%%di)" : : "q"(value), "D"(offset));
}

// One byte of the mode-13h frame buffer at A000h:offset.
inline void frame_buffer_store(uint16_t offset, uint8_t value)
{
    frame_buffer_select();
    frame_buffer_put(offset, value);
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

// The top k bits of x (1 <= k <= 31) as the low k bits of the result, its
// other bits left as they come: one SHLD into a register, where a copy and
// a shift take two. The caller masks, or uses no more than those bits.
inline uint32_t top_bits(uint32_t x, uint8_t k)
{
    uint32_t bits;
    asm("shldl %2, %1, %0" : "=r"(bits) : "r"(x), "cI"(k));
    return bits;
}

// value & mask, with zero set when that is 0: one AND whose result and flag
// both serve. Written as C++, the compiler knows the result is 0 wherever
// the flag says so, and loads a 0 of its own for a later use of it instead
// of the register the AND left it in.
inline uint8_t and_bits(uint8_t value, uint8_t mask, bool& zero)
{
    asm("andb %2, %b0" : "+q"(value), "=@ccz"(zero) : "qi"(mask));
    return value;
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

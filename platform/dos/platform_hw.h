// Real-mode primitives for the programs' hot paths, inline so that each is
// a single instruction or two in the programs' loops. Exactly what the
// programs use; the platform's own helpers are in backend.h and memory.h,
// the random draw's parts in random_hw.h.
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

// The mode-13h frame buffer for the frame_buffer_put calls that follow:
// GS = A000h. The compiled code never uses GS (nor FS, which holds the
// platform's segment 0, memory.h), and nothing else loads it.
inline void frame_buffer_select()
{
    asm volatile("pushw $0xA000\n\tpopw %%gs" : : : "memory");
}

// One byte at A000h:offset, the frame buffer selected: a single MOV. The
// offset is taken as 16 bits through DI, one of the registers 16-bit
// addressing allows, so it needs no zero extension either.
inline void frame_buffer_put(uint16_t offset, uint8_t value)
{
    asm volatile("movb %b0, %%gs:(%%di)" : : "q"(value), "D"(offset));
}

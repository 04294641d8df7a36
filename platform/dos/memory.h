// Far memory in real mode, for the DOS backend's own code: the interrupt
// vector table and the BIOS data area, both reached through segment 0
// (40:xx is 0:4xx).
//
// The compiled -m16 code never uses FS and GS, and it assumes DS = ES = SS
// for everything else. FS holds 0 from the process start on (startup.S
// loads it; the BIOS and driver routines there keep it), so a read of the
// data area or the vector table is one MOV with a constant 16-bit
// displacement: no register, no 67h prefix, no segment load, 4 or 5 bytes.
// Memory elsewhere (the code a vector points at, the frame buffer) goes
// through GS.
#pragma once

#include <stdint.h>

// The BIOS data area, as offsets in segment 0.
namespace bios_data {
constexpr uint16_t video_mode = 0x449;     // byte: current video mode
constexpr uint16_t columns = 0x44A;        // word: columns of the mode, the row stride
constexpr uint16_t cursor_page_0 = 0x450;  // word: column, row of page 0
constexpr uint16_t key_head = 0x41A;       // word: the oldest keystroke waiting (offset in 40h), then the tail
constexpr uint16_t ticks = 0x46C;          // dword: timer ticks since midnight
constexpr uint16_t key_start = 0x480;      // word: the keyboard buffer's start (offset in 40h), then its end
constexpr uint16_t last_row = 0x484;       // byte: rows - 1 (EGA, VGA; else 0)
}  // namespace bios_data

// An interrupt's vector: offset, then segment, at number * 4 of segment 0.
constexpr uint16_t vector_address(uint8_t number) { return uint16_t(number * 4); }

// The value at the constant address in segment 0.
template <uint16_t address>
inline uint16_t low_read16()
{
    uint16_t value;
    asm volatile("movw %%fs:%c1, %0" : "=r"(value) : "i"(address));
    return value;
}

template <uint16_t address>
inline uint32_t low_read32()
{
    uint32_t value;
    asm volatile("movl %%fs:%c1, %0" : "=r"(value) : "i"(address));
    return value;
}

// The same at an address that may be known only at run time: as a memory
// operand, so that a constant address (what the platform passes, once
// inlined) is a displacement and takes no register.
inline const uint32_t& low_dword(uint16_t address)
{
    return *reinterpret_cast<const uint32_t*>(uintptr_t(address));
}

inline uint32_t low_read32(uint16_t address)
{
    uint32_t value;
    asm volatile("movl %%fs:%1, %0" : "=r"(value) : "m"(low_dword(address)));
    return value;
}

// Swaps the dword at the address with value in one locked exchange, so an
// interrupt never sees half of an old and half of a new vector.
template <uint16_t address>
inline uint32_t low_exchange32(uint32_t value)
{
    asm volatile("xchgl %0, %%fs:%c1" : "+r"(value) : "i"(address) : "memory");
    return value;
}


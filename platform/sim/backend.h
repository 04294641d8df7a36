// The simulated PC's helpers for the platform's own code (random.h,
// console.cpp): never included by a program.
#pragma once

#include <stdint.h>

namespace sim {
void hw_trace_draw(uint16_t range, uint16_t result);
}  // namespace sim

// Draws go into the record.
inline void platform_trace_draw(uint16_t range, uint16_t result)
{
    sim::hw_trace_draw(range, result);
}

// The 64-bit product a * b as its low and high words.
inline void multiply_wide(uint32_t a, uint32_t b, uint32_t& low, uint32_t& high)
{
    uint64_t product = uint64_t(a) * b;
    low = uint32_t(product);
    high = uint32_t(product >> 32);
}

inline uint32_t top_bits(uint32_t x, uint8_t k) { return x >> (32 - k); }

inline void call_routine(void (*routine)())
{
    routine();
}

// A text's address as the console's write routine takes it.
using text_register_t = const char*;
inline const char* text_register(const char* text) { return text; }
inline const char* text_of(const char* text) { return text; }

// A byte as a routine that takes the byte alone takes it.
using byte_register_t = uint8_t;
inline uint8_t byte_register(uint8_t value) { return value; }

// The decimal digits of magnitude, and a minus sign before them when
// negative, stored backwards from just before end; where they start.
inline const char* decimal_text(uint32_t magnitude, bool negative, char* end)
{
    char* p = end;
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (negative)
        *--p = '-';
    return p;
}

// The simulated PC's helpers for the platform's own code (console.cpp):
// never included by a program, nor by a header a program includes.
#pragma once

#include <stdint.h>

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

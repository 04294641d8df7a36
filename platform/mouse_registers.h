// The registers of a mouse driver call (INT 33h), going in and coming back:
// shared by the program interface (platform.h) and the driver primitive
// (bios.h).
#pragma once

#include <stdint.h>

struct MouseRegisters {
    uint16_t ax, bx, cx, dx;
};

// The DOS backend's helpers for the platform's own code (console.cpp):
// never included by a program, nor by a header a program includes.
#pragma once

// Calls the routine. The programs are built with 16-bit calls and returns
// (cmake/as16): the compiled code's own indirect call would be a 32-bit
// one, so it goes here, as a CALLW; the routine keeps ESI and EBP as every
// compiled function does (EBX and EDI are call-clobbered,
// cmake/DosProgram.cmake).
inline void call_routine(void (*routine)())
{
    asm volatile("callw *%%ax" : "+a"(routine) : : "ebx", "ecx", "edx", "edi", "cc", "memory");
}

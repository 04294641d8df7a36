// The simulated PC's helpers for the platform's own code (console.cpp):
// never included by a program, nor by a header a program includes.
#pragma once

inline void call_routine(void (*routine)())
{
    routine();
}

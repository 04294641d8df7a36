// What GCC calls even in freestanding code, and the entry the startup code
// calls. The string routines are asm so that the optimiser cannot turn
// their loops back into calls to themselves.
#include <stddef.h>

#include "platform.h"
#include "bios.h"

extern "C" {

void* memcpy(void* dest, const void* src, size_t n)
{
    void* d = dest;
    asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dest;
}

void* memmove(void* dest, const void* src, size_t n)
{
    if (dest <= src)
        return memcpy(dest, src, n);
    const char* s = static_cast<const char*>(src) + n - 1;
    char* d = static_cast<char*>(dest) + n - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return dest;
}

void* memset(void* dest, int c, size_t n)
{
    void* d = dest;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return dest;
}

int memcmp(const void* a, const void* b, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(a);
    const unsigned char* q = static_cast<const unsigned char*>(b);
    for (; n; --n, ++p, ++q) {
        if (*p != *q)
            return *p - *q;
        asm("");
    }
    return 0;
}

[[noreturn]] void platform_start()
{
    platform_run(program_main);
}

}

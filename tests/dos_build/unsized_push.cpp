// An asm statement whose PUSHF has no size: 32-bit under the compiler's
// .code16gcc, 16-bit under the .code16 it is assembled with, and the POPW
// after it is right under one of them only.
#include "platform.h"

[[gnu::noinline]] uint16_t flags_now()
{
    uint16_t flags;
    asm volatile("pushf\n\tpopw %0" : "=r"(flags));
    return flags;
}

void program_main()
{
    program_end(uint8_t(flags_now()));
}

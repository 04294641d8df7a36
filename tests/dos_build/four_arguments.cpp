// A routine of four arguments that stays a call (not inlined, the values
// unknown to the compiler): regparm=3 passes the fourth on the stack.
#include "platform.h"

[[gnu::noinline]] uint16_t mix_four(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    return uint16_t(a ^ (b + c * d));
}

void program_main()
{
    program_end(uint8_t(mix_four(port_read(0x60), port_read(0x61), port_read(0x40), port_read(0x41))));
}

// A routine of three arguments that stays a call: all three in registers.
#include "platform.h"

[[gnu::noinline]] uint16_t mix_three(uint16_t a, uint16_t b, uint16_t c)
{
    return uint16_t(a ^ (b * c));
}

void program_main()
{
    program_end(uint8_t(mix_three(port_read(0x60), port_read(0x61), port_read(0x40))));
}

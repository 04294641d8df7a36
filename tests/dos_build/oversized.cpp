// A program whose image is over the 992 bytes a program may have: a table
// of 1,100 bytes it reads.
#include "platform.h"

constexpr uint8_t table[1100] = {1, 2, 3};

void program_main()
{
    program_end(table[port_read(0x60) * 4u]);
}

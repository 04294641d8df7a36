// A routine with a variable-length array: the compiler sets up a frame
// pointer (PUSH EBP ... LEAVE) to free it.
#include "platform.h"

[[gnu::noinline]] uint8_t last_of(uint8_t count)
{
    volatile uint8_t bytes[count + 1];
    for (uint8_t i = 0; i <= count; ++i)
        bytes[i] = port_read(0x60);
    return bytes[count];
}

void program_main()
{
    program_end(last_of(port_read(0x61)));
}

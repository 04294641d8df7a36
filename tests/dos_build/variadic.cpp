// A variadic routine: its arguments all come on the stack.
#include <stdarg.h>

#include "platform.h"

[[gnu::noinline]] uint16_t sum_of(int count, ...)
{
    va_list values;
    va_start(values, count);
    uint16_t sum = 0;
    while (count--)
        sum = uint16_t(sum + va_arg(values, unsigned));
    va_end(values);
    return sum;
}

void program_main()
{
    program_end(uint8_t(sum_of(2, unsigned(port_read(0x60)), unsigned(port_read(0x61)))));
}

// What the build must let through: a routine of three arguments that stays
// a call (all three in registers), and a local whose address goes to a
// routine (a pointer into the caller's own frame).
#include "platform.h"

[[gnu::noinline]] uint16_t mix_three(uint16_t a, uint16_t b, uint16_t c)
{
    return uint16_t(a ^ (b * c));
}

struct Readings {
    uint8_t status, data;
};

[[gnu::noinline]] void read_keyboard(Readings& readings)
{
    readings.status = port_read(0x64);
    readings.data = port_read(0x60);
}

void program_main()
{
    Readings readings;
    read_keyboard(readings);
    program_end(uint8_t(mix_three(readings.status, readings.data, port_read(0x40))));
}

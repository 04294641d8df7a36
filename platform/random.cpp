// The random generator's seeding; the draw is inline in random.h.
#include "platform.h"
#include "bios.h"

uint32_t random_state;

void random_seed()
{
    // An odd multiplier and an xor are both one-to-one, so every tick count
    // (at most 1800B0h, below the constant) gives its own non-zero state.
    uint32_t s = (bios_ticks() ^ 0x9E3779B9u) * 0x85EBCA6Bu;
    random_state = s ? s : 1;
}

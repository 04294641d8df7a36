// The random generator: xorshift32, seeded from the BIOS time of day, with
// exactly uniform draws over any 16-bit range by multiply-shift and
// rejection (no modulo bias). A draw costs one 32 x 32 multiply; the
// division behind the rejection threshold is only reached when the low word
// of the product falls below the range, about range / 2^32 of the draws.
#include "platform.h"
#include "bios.h"

namespace {

uint32_t state;

uint32_t next()
{
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

}  // namespace

void random_seed()
{
    // An odd multiplier and an xor are both one-to-one, so every tick count
    // (at most 1800B0h, below the constant) gives its own non-zero state.
    uint32_t s = (bios_ticks() ^ 0x9E3779B9u) * 0x85EBCA6Bu;
    state = s ? s : 1;
}

uint16_t random_draw(uint16_t range)
{
    uint64_t product = uint64_t(next()) * range;
    uint32_t low = uint32_t(product);
    if (low < range) {
        uint32_t threshold = (0u - range) % range;  // 2^32 mod range
        while (low < threshold) {
            product = uint64_t(next()) * range;
            low = uint32_t(product);
        }
    }
    uint16_t result = uint16_t(product >> 32);
    platform_trace_draw(range, result);
    return result;
}

// The random generator: xorshift32, seeded from the BIOS time of day, with
// exactly uniform draws over any 16-bit range by multiply-shift and
// rejection (no modulo bias). A draw costs one 32 x 32 multiply; the
// division behind the rejection threshold is only reached when the low word
// of the product falls below the range, about range / 2^32 of the draws.
//
// The draw is inline: a loop of draws (the farewell field makes three a
// pixel) then keeps the state in a register for the whole loop instead of
// calling out, loading and storing it each time. Included by platform.h.
#pragma once

#include <stdint.h>

#include "random_hw.h"

// Seeds the generator from the BIOS time of day (random.cpp).
void random_seed();

// The generator's state, never 0 once seeded.
extern uint32_t random_state;

inline uint32_t random_next()
{
    uint32_t x = random_state;
    x ^= random_hw::shifted_copy(x, 13);
    x ^= x >> 17;
    x ^= random_hw::shifted_copy(x, 5);
    random_state = x;
    return x;
}

// The draw over a range the compiler knows, which a loop of draws keeps
// tight (in the farewell field 11, 11 and 8 instructions, the 7 of the
// generator's step included). The same results as the general draw below:
// - a range of 0 or 1 draws 0, and takes its step of the generator as that
//   draw does (the product's high word is 0 for either);
// - a power of two 2^k divides 2^32, so nothing is rejected, and the high
//   word of x * 2^k is the top k bits of x: one SHLD for the multiply;
// - otherwise the threshold 2^32 mod range is a constant too, so the draw
//   is one loop that tests it, without the test against the range that
//   spares the division. The range goes to the multiply through an empty
//   asm: the compiler then holds it in a register for the whole loop, where
//   as a constant it would load it anew before each multiply.
inline uint16_t random_draw_constant(uint16_t range)
{
    uint32_t x = random_next();
    uint16_t result;
    if (range <= 1) {
        result = 0;
    } else if (!(range & (range - 1))) {
        int k = __builtin_ctz(range);
        result = uint16_t(random_hw::top_bits(x, uint8_t(k)) & (range - 1));
    } else {
        uint32_t factor = range, low, high;
        asm("" : "+r"(factor));
        random_hw::multiply_wide(x, factor, low, high);
        while (low < (0u - range) % range)
            random_hw::multiply_wide(random_next(), factor, low, high);
        result = uint16_t(high);
    }
    random_hw::trace_draw(range, result);
    return result;
}

// A draw uniformly distributed over [0, range); 0 for a range of 0.
inline uint16_t random_draw(uint16_t range)
{
    if (__builtin_constant_p(range))
        return random_draw_constant(range);
    uint32_t low, high;
    random_hw::multiply_wide(random_next(), range, low, high);
    if (low < range) [[unlikely]] {
        uint32_t threshold = (0u - range) % range;  // 2^32 mod range
        while (low < threshold)
            random_hw::multiply_wide(random_next(), range, low, high);
    }
    uint16_t result = uint16_t(high);
    random_hw::trace_draw(range, result);
    return result;
}

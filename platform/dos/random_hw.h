// The DOS backend's parts of the inline random draw (random.h), in their
// own namespace: what the draw is made of, not operations of the programs.
#pragma once

#include <stdint.h>

namespace random_hw {

// Only the simulated PC records draws.
inline void trace_draw(uint16_t, uint16_t) {}

// The 64-bit product a * b as its low and high words: one MUL. As C++ the
// product is a 64-bit value, which the register allocator keeps poorly in
// 32-bit code; here the two halves are plain registers.
inline void multiply_wide(uint32_t a, uint32_t b, uint32_t& low, uint32_t& high)
{
    asm("mull %3" : "=a"(low), "=d"(high) : "0"(a), "rm"(b) : "cc");
}

// The top k bits of x (1 <= k <= 31) as the low k bits of the result, its
// other bits left as they come: one SHLD into a register, where a copy and
// a shift take two. The caller masks, or uses no more than those bits.
inline uint32_t top_bits(uint32_t x, uint8_t k)
{
    uint32_t bits;
    asm("shldl %2, %1, %0" : "=r"(bits) : "r"(x), "cI"(k));
    return bits;
}

// x << k (k a constant) into a register of its own: one IMUL by 2^k, where
// a copy and a shift take two. The emulators charge every instruction one
// cycle alike, a multiply as a move.
inline uint32_t shifted_copy(uint32_t x, uint8_t k)
{
    uint32_t shifted;
    asm("imull %2, %1, %0" : "=r"(shifted) : "rm"(x), "i"(1u << k) : "cc");
    return shifted;
}

}  // namespace random_hw

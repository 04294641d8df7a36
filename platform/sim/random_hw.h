// The simulated PC's parts of the inline random draw (random.h), in their
// own namespace: what the draw is made of, not operations of the programs.
#pragma once

#include <stdint.h>

namespace sim {
void hw_trace_draw(uint16_t range, uint16_t result);
}  // namespace sim

namespace random_hw {

// Draws go into the record.
inline void trace_draw(uint16_t range, uint16_t result)
{
    sim::hw_trace_draw(range, result);
}

// The 64-bit product a * b as its low and high words.
inline void multiply_wide(uint32_t a, uint32_t b, uint32_t& low, uint32_t& high)
{
    uint64_t product = uint64_t(a) * b;
    low = uint32_t(product);
    high = uint32_t(product >> 32);
}

inline uint32_t shifted_copy(uint32_t x, uint8_t k) { return x << k; }

inline uint32_t top_bits(uint32_t x, uint8_t k) { return x >> (32 - k); }

}  // namespace random_hw

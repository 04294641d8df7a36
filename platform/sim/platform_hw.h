// The simulated PC's side of the programs' inline primitives: each goes to
// the machine the program runs on (machine.h).
#pragma once

#include <stdint.h>

namespace sim {
uint8_t hw_port_read(uint16_t port);
void hw_port_write(uint16_t port, uint8_t value);
void hw_frame_buffer_store(uint16_t offset, uint8_t value);
}  // namespace sim

inline uint8_t port_read(uint16_t port) { return sim::hw_port_read(port); }
inline void port_write(uint16_t port, uint8_t value) { sim::hw_port_write(port, value); }
inline void port_write_bytes(uint16_t port, const uint8_t*& bytes, uint32_t& count)
{
    for (; count & 0xFFFF; --count)
        sim::hw_port_write(port, *bytes++);
}
inline void frame_buffer_select() {}
inline void frame_buffer_put(uint16_t offset, uint8_t value)
{
    sim::hw_frame_buffer_store(offset, value);
}

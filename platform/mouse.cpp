#include "platform.h"
#include "bios.h"

namespace {

constexpr uint8_t iret_opcode = 0xCF;

// Without a driver loaded DOS may leave INT 33h at 0000:0000 (raising it
// would run the interrupt table as code) or aim it at a bare IRET.
bool driver_present()
{
    uint32_t vector = bios_vector(0x33);
    if (vector == 0)
        return false;
    return bios_peek(uint16_t(vector >> 16), uint16_t(vector)) != iret_opcode;
}

}  // namespace

void mouse_driver_call(MouseRegisters& regs)
{
    if (!driver_present()) {
        regs = MouseRegisters{0, 0, 0, 0};
        return;
    }
    bios_mouse_int(regs);
}

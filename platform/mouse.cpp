#include "platform.h"
#include "bios.h"

namespace {

// Without a driver loaded DOS may leave INT 33h at 0000:0000 (raising it
// would run the interrupt table as code; that vector reads as an IRET), or
// software before may have aimed it at a bare IRET, RETF or RETF n: a
// handler that only returns is no driver (a RETF would also leave the
// call's flags on the stack).
bool driver_present()
{
    uint8_t first = vector_first_byte(0x33);
    return first != 0xCF && (first & 0xFE) != 0xCA;  // IRET; RETF n (CAh), RETF (CBh)
}

}  // namespace

void mouse_driver_call(MouseRegisters& regs)
{
    if (!driver_present()) {
        regs = MouseRegisters{0, 0, 0, 0};
        return;
    }
    mouse_driver_int(regs);
}

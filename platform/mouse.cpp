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
    // The three bytes, RETF n (CAh), RETF (CBh) and IRET (CFh), are
    // 1100 1x1xb, in one test; the fourth such byte, INTO (CEh), begins no
    // handler either.
    return (vector_first_byte(0x33) & 0xFA) != 0xCA;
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

/*
 * Starts a program in fixed order: BIOS, console, entry, program end.
 */
#include "platform.h"
#include "bios.h"
#include "start.h"

void platform_run(void (*entry)())
{
    bios_startup();
    console_startup();
    entry();
    program_end(0);
}

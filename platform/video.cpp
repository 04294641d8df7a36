/*
 * Passes the mode number straight to the BIOS call, updating no console state.
 */
#include "platform.h"
#include "bios.h"

void video_set_mode(uint8_t mode)
{
    bios_set_video_mode(mode);
}

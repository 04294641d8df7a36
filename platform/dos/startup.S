# Process start of a .COM program. DOS enters at CS:0100h with
# CS = DS = ES = SS and SP near the top of the 64 KiB segment.
        .code16
        .section .text.entry, "ax", @progbits
        .globl  _start
_start:
        # A 386 or later? On the 8086 and 186 FLAGS bits 12-15 read as all
        # ones whatever is written; on the 286 in real mode bits 12-14 stay
        # clear when set.
        pushfw
        popw    %ax
        movw    %ax, %cx
        andw    $0x0FFF, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      .Lnot_386
        movw    %cx, %ax
        orw     $0x7000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        pushw   %cx
        popfw
        testw   $0x7000, %ax
        jz      .Lnot_386

        cld
        # The compiled code addresses the stack through ESP.
        movzwl  %sp, %esp
        # DOS hands over memory as the last program left it.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   platform_start

.Lnot_386:
        movw    $.Lcpu_message, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

.Lcpu_message:
        .ascii  "386 or later required\r\n$"

# INT 1Bh, raised by the keyboard BIOS on Ctrl-Break: only mark it. DS is
# whatever the interrupted code had, so the mark is reached through CS.
        .globl  break_stub
break_stub:
        movb    $1, %cs:bios_break_flag
        iret

        .section .note.GNU-stack, "", @progbits

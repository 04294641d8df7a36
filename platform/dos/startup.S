# Process start of a .COM program. DOS enters at CS:0100h with
# CS = DS = ES = SS, in the largest free block, with SP at FFFEh or near
# the top of the block, which need not hold the whole 64 KiB segment.
        .code16
        .section .text.entry, "ax", @progbits
        .globl  _start
_start:
        # First, in 8086 code and before anything is pushed: the block's
        # size from the word at PSP:2, the first paragraph past it. A block
        # that ends below the segment's top gets SP at its top, and one too
        # small for the image, the zeroed data and the stack reserve is
        # refused before anything is touched.
        movw    2, %ax
        movw    %cs, %bx
        subw    %bx, %ax
        cmpw    $0x1000, %ax
        jae     .Lmemory_ok
        movb    $4, %cl
        shlw    %cl, %ax
        movw    %ax, %sp
        movw    $.Lmemory_message, %dx
        cmpw    $__memory_needed, %ax
        jb      .Lrefuse
.Lmemory_ok:
        # A 386 or later? With bits 12-14 of FLAGS set, the 8086 and 186
        # read bits 12-15 all set, the 286 in real mode bits 12-14 all
        # clear; the 386 keeps some of 12-14 and bit 15 clear. AND leaves
        # OF clear, so JLE takes both a zero and a set sign.
        movw    $.Lcpu_message, %dx
        pushfw
        pushfw
        popw    %ax
        orb     $0x70, %ah
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        popfw
        andb    $0xF0, %ah
        jle     .Lrefuse

        cld
        # FS: the interrupt vectors and the BIOS data area (memory.h).
        pushw   $0
        popw    %fs
        # The compiled code addresses the stack through ESP.
        movzwl  %sp, %esp
        # DOS hands over memory as the last program left it.
        movw    $__bss_start, %di
        movw    $__bss_size, %cx
        xorb    %al, %al
        rep stosb
        callw   platform_start

.Lrefuse:
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

.Lcpu_message:
        .ascii  "386 or later required\r\n$"
.Lmemory_message:
        .ascii  "Not enough memory\r\n$"

# Every call the compiled code makes into the BIOS or a driver (but the
# process end) comes through one of these, with AX BX CX DX as the function
# takes them. Back come AX, BX (AH=0Fh answers the page in BH) and the
# status flags as the handler left them, from the mouse driver also CX DX;
# everything else is as it was, whatever the handler changes: the other
# general registers whole (the compiled code keeps pointers in EBP and the
# upper halves are its too), DS, ES and FS, ESP with its upper half clear;
# DF clear and IF set, whatever the handler returned with (one that ends
# with RETF 2 hands back its own flags): the compiled code's string
# instructions count up, and the program runs with interrupts enabled,
# which the keyboard needs to fill the buffer. The answers go into the PUSHAD
# frame, which POPAD then hands back. One routine per interrupt, so that a
# call site is 3 bytes, and the asm statements name only the answers as
# changed.
        .section .text.video_bios, "ax", @progbits
        .globl  video_bios, keyboard_bios, video_cursor_bios
keyboard_bios:
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushal
        int     $0x16
        jmp     bios_answer_bx_ax
# video_cursor_bios: AH=02h for page 0, the position in DX, where the asm
# of video_set_cursor (bios.cpp) puts it. It runs into video_bios: 4 bytes,
# and one call and return fewer for the console's most frequent BIOS call
# than a separate routine makes. It changes AX and BX, as a call may.
video_cursor_bios:
        xorw    %bx, %bx
        movb    $0x02, %ah
video_bios:
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushal
        int     $0x10
bios_answer_bx_ax:
        cld
        sti
        movw    %sp, %bp
        movw    %bx, 16(%bp)
        movw    %ax, 28(%bp)
        popal
        popw    %fs
        popw    %es
        popw    %ds
        movzwl  %sp, %esp
        retw

        .section .text.mouse_driver, "ax", @progbits
        .globl  mouse_driver
mouse_driver:
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushal
        int     $0x33
        movw    %sp, %bp
        movw    %dx, 20(%bp)
        movw    %cx, 24(%bp)
        # A short JMP, 2 bytes: the assembler makes a near one (3) into
        # another section. The linker puts this section right after that
        # one, and says "relocation truncated" if it were out of reach.
        .byte   0xEB, bios_answer_bx_ax - . - 1

        .section .text.break_stub, "ax", @progbits
# INT 1Bh, raised by the keyboard BIOS on Ctrl-Break: only mark it. DS is
# whatever the interrupted code had, so the mark is reached through CS.
        .globl  break_stub
break_stub:
        movb    $1, %cs:break_mark
        iret

        .section .note.GNU-stack, "", @progbits

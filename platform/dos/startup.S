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
.Lrefuse:
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

.Lcpu_message:
        .ascii  "386 or later required\r\n$"
.Lmemory_message:
        .ascii  "Not enough memory\r\n$"

# Every call the compiled code makes into the BIOS, DOS or a driver comes
# through here, with the interrupt's vector address (number * 4) in bits
# 16-31 of EAX and AX BX CX DX as the function takes them. bios_int hands
# back AX and FLAGS as the handler left them, bios_int_answers AX BX CX DX
# and FLAGS; all else comes back as it was, whatever the handler changes:
# EBP (the compiled code keeps pointers in it), ESI and EDI whole, DS and
# ES, and ESP with its upper half clear. The handler is entered as INT
# enters it: FLAGS pushed, interrupts off, a far call through the vector.
        .section .text.bios_int, "ax", @progbits
        .globl  bios_int
bios_int:
        pushl   %ebx
        pushl   %ecx
        pushl   %edx
        callw   bios_int_answers
        popl    %edx
        popl    %ecx
        popl    %ebx
        retw

        .globl  bios_int_answers
bios_int_answers:
        pushl   %ebp
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        movl    %eax, %esi
        shrl    $16, %esi
        pushw   $0
        popw    %es
        pushfw
        cli
        lcallw  *%es:(%si)
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebp
        movzwl  %sp, %esp
        retw

        .section .text.break_stub, "ax", @progbits
# INT 1Bh, raised by the keyboard BIOS on Ctrl-Break: only mark it. DS is
# whatever the interrupted code had, so the mark is reached through CS.
        .globl  break_stub
break_stub:
        movb    $1, %cs:bios_break_flag
        iret

        .section .note.GNU-stack, "", @progbits

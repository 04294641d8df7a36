; BENCHRUN.COM: runs one program under a measuring hook and writes what it
; measured to a file, in emulated time (the PIT and the BIOS tick count),
; so the figures do not depend on how fast the host runs the emulator.
;
;   BENCHRUN R PROG.COM OUT.BIN   just run it (the host watches the frames)
;   BENCHRUN F PROG.COM OUT.BIN   time from the mode 13h set to the mode 03h
;                                 set (a key is put in the buffer first, so
;                                 the key wait after the drawing ends at once)
;   BENCHRUN M PROG.COM OUT.BIN   count INT 33h function 3 calls during
;                                 WINDOW timer ticks, then end the program
;
; Afterwards the keyboard buffer is emptied, so the key that ended one
; program never reaches the next. OUT.BIN (16 bytes):
;   F: dd ticks, dw PIT count, db IRR at the start; the same at the end
;   M: dd calls, dw ticks of the window, db 1 when the window was full
        cpu     386
        org     100h

WINDOW  equ     18                      ; ticks, about one emulated second

start:
        cld
        mov     sp, stack_top
        mov     bx, (stack_top - start + 100h + 15) / 16  ; the rest back for EXEC
        mov     ah, 4Ah
        int     21h

        ; The command tail: mode letter, program, result file.
        call    tail_start
        call    skip_blanks
        lodsb
        and     al, 0DFh                ; upper case
        mov     [mode], al
        call    skip_blanks
        mov     di, program
        mov     cx, 79
        call    copy_word
        call    skip_blanks
        mov     di, result_name
        mov     cx, 79
        call    copy_word

        mov     [param_tail + 2], cs
        mov     [param_fcb1 + 2], cs
        mov     [param_fcb2 + 2], cs

        mov     al, [mode]
        cmp     al, 'F'
        je      .farewell
        cmp     al, 'M'
        je      .mouse
        jmp     .run

.farewell:
        ; Channel 0 as a rate generator at the BIOS's own rate: its count
        ; then falls steadily from 65536 to 1 over each tick.
        cli
        mov     al, 34h
        out     43h, al
        xor     al, al
        out     40h, al
        out     40h, al
        sti
        mov     ah, 05h                 ; a keystroke 'x' in the buffer
        mov     cx, 2D78h
        int     16h
        mov     al, 10h
        mov     dx, int10_hook
        mov     di, old10
        call    hook
        jmp     .run

.mouse:
        mov     al, 33h
        mov     dx, int33_hook
        mov     di, old33
        call    hook

.run:
        mov     [saved_sp], sp
        mov     dx, program
        mov     bx, param
        mov     ax, 4B00h
        int     21h
        cli
        mov     ax, cs
        mov     ss, ax
        mov     sp, [cs:saved_sp]
        sti
        mov     ds, ax
        mov     es, ax

        mov     al, [mode]
        cmp     al, 'F'
        jne     .not_f
        mov     al, 10h
        mov     si, old10
        call    unhook
        cli
        mov     al, 36h                 ; channel 0 back to the BIOS's mode 3
        out     43h, al
        xor     al, al
        out     40h, al
        out     40h, al
        sti
.not_f:
        cmp     byte [mode], 'M'
        jne     .drain
        mov     al, 33h
        mov     si, old33
        call    unhook

.drain:
        mov     ah, 01h
        int     16h
        jz      .write
        xor     ah, ah
        int     16h
        jmp     .drain

.write:
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, result_name
        int     21h
        jc      .exit
        mov     bx, ax
        mov     ah, 40h
        mov     cx, 16
        mov     dx, result
        int     21h
        mov     ah, 3Eh
        int     21h
.exit:
        mov     ax, 4C00h
        int     21h

; ---- command line -----------------------------------------------------------

%include "emulator/probe/cmdline.inc"

; ---- vectors ---------------------------------------------------------------

; AL the vector, DX the new handler, DI where the old one goes.
hook:
        push    es
        mov     ah, 35h
        push    ax
        int     21h
        mov     [di], bx
        mov     [di + 2], es
        pop     ax
        mov     ah, 25h
        int     21h
        pop     es
        ret

; AL the vector, SI where the old one is.
unhook:
        push    ds
        mov     ah, 25h
        mov     dx, [si]
        mov     ds, [si + 2]
        int     21h
        pop     ds
        ret

; ---- the farewell timing -----------------------------------------------------

int10_hook:
        cmp     ax, 0013h
        je      .graphics
        cmp     ax, 0003h
        je      .text
        jmp     far [cs:old10]
.graphics:                              ; from the end of the mode set
        pushf
        call    far [cs:old10]
        push    di
        mov     di, result
        call    stamp
        pop     di
        iret
.text:                                  ; to the start of the next one
        push    di
        mov     di, result + 8
        call    stamp
        pop     di
        jmp     far [cs:old10]

; The time now at CS:DI: ticks, the latched channel 0 count, and the IRR of
; the interrupt controller (a tick whose interrupt is still pending has
; wrapped the count but not yet the tick count).
stamp:
        push    eax
        push    es
        pushf
        cli
        xor     al, al                  ; latch channel 0
        out     43h, al
        in      al, 40h
        mov     ah, al
        in      al, 40h
        xchg    al, ah
        mov     [cs:di + 4], ax
        mov     al, 0Ah                 ; read the IRR
        out     20h, al
        in      al, 20h
        mov     [cs:di + 6], al
        push    0040h
        pop     es
        mov     eax, [es:006Ch]
        mov     [cs:di], eax
        popf
        pop     es
        pop     eax
        ret

; ---- the mousestat count -------------------------------------------------------

int33_hook:
        cmp     ax, 0003h
        je      .status
        jmp     far [cs:old33]
.status:
        push    eax
        push    es
        push    0040h
        pop     es
        mov     eax, [es:006Ch]
        cmp     byte [cs:m_state], 1
        je      .aligning
        ja      .counting
        mov     [cs:m_ticks], eax       ; first call: wait for the next tick
        mov     byte [cs:m_state], 1
        jmp     .chain
.aligning:
        cmp     eax, [cs:m_ticks]
        je      .chain
        mov     [cs:m_ticks], eax       ; a tick edge: the window opens
        mov     byte [cs:m_state], 2
.counting:
        sub     eax, [cs:m_ticks]
        cmp     eax, WINDOW
        jae     .full
        inc     dword [cs:result]
.chain:
        pop     es
        pop     eax
        jmp     far [cs:old33]
.full:                                  ; done: end the program here
        mov     word [cs:result + 4], WINDOW
        mov     byte [cs:result + 6], 1
        mov     ax, 4C00h
        int     21h

; ---- data ------------------------------------------------------------------

param:      dw  0                       ; the environment of this program
param_tail: dw  empty_tail, 0
param_fcb1: dw  5Ch, 0
param_fcb2: dw  6Ch, 0
empty_tail: db  0, 0Dh

old10:      dd  0
old33:      dd  0
saved_sp:   dw  0
mode:       db  0
m_state:    db  0
m_ticks:    dd  0
result:     times 16 db 0
program:    times 80 db 0
result_name: times 80 db 0

            align 16
            times 512 db 0
stack_top:

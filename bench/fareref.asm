; FAREREF.COM: the farewell drawing loop written by hand, as the yardstick
; for FAREWELL.COM: the mode 13h set, the seeding from the BIOS tick count
; as (ticks xor 9E3779B9h) * 85EBCA6Bh (1 if that is 0), the loop of
; loops/farewell.inc, then the key wait, text mode and the line.
        cpu     386
        org     100h

start:
        cld
        mov     ax, 0013h
        int     10h

        push    0040h                   ; seed from the time of day
        pop     es
        mov     ebx, [es:006Ch]
        xor     ebx, 9E3779B9h
        imul    ebx, ebx, 85EBCA6Bh
        jnz     .seeded
        inc     ebx
.seeded:
%include "loops/farewell.inc"

.wait:  mov     ah, 01h                 ; until a key waits; it stays there
        int     16h
        jz      .wait
        mov     ax, 0003h
        int     10h
        mov     ah, 09h
        mov     dx, message
        int     21h
        mov     ax, 4C00h
        int     21h

message db      "Thanks For Watching! .. Greatings From Veldrano.", 13, 10, 13, 10, "$"

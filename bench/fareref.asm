; FAREREF.COM: the farewell drawing loop written by hand, as the yardstick
; for FAREWELL.COM. The same generator, bit for bit: xorshift32 (13, 17, 5)
; seeded from the BIOS tick count as (ticks xor 9E3779B9h) * 85EBCA6Bh (1 if
; that is 0), and each draw over a range n the high word of state * n, with
; the rejection below 2^32 mod n that makes it exactly uniform. Three draws
; a pixel in the order x (320), y (200), colour (256), then one store into
; A000h:320y+x; 65,535 pixels; then the key wait, text mode and the line.
;
; The generator is inlined (a macro) and everything hot stays in registers:
; EBX the state, SI the pixels left, ES the frame buffer.
        cpu     386
        org     100h

PIXELS  equ     65535

; One draw over the range in ECX (zero-extended): result in DX.
%macro  draw 0
%%again:
        mov     eax, ebx                ; xorshift32
        shl     eax, 13
        xor     ebx, eax
        mov     eax, ebx
        shr     eax, 17
        xor     ebx, eax
        mov     eax, ebx
        shl     eax, 5
        xor     ebx, eax
        mov     eax, ebx                ; state * range: DX the draw, EAX the
        mul     ecx                     ; fraction that decides a rejection
        cmp     eax, ecx
        jae     %%done
        call    reject_test             ; CF set: draw again
        jc      %%again
%%done:
%endmacro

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
        push    0A000h
        pop     es
        mov     si, PIXELS
pixel:
        mov     ecx, 320
        draw
        mov     di, dx
        mov     cx, 200                 ; ECX's high half is still 0
        draw
        imul    dx, dx, 320
        add     di, dx
        mov     cx, 256
        draw
        mov     [es:di], dl
        dec     si
        jnz     pixel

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

; EAX below the range: CF set when it is also below 2^32 mod range, which
; rejects the draw. Reached for about range / 2^32 of the draws.
reject_test:
        push    edx
        push    eax
        mov     eax, ecx
        neg     eax
        xor     edx, edx
        div     ecx                     ; EDX = (2^32 - range) mod range
        pop     eax
        cmp     eax, edx
        pop     edx
        ret

message db      "Thanks For Watching! .. Greatings From Veldrano.", 13, 10, 13, 10, "$"

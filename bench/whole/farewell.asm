; FAREWH.COM: farewell written by hand as one program, platform and all
; (platform.inc), as the yardstick for the size of FAREWELL.COM: the mode
; sets, the drawing loop of bench/fareref.asm (the same generator and field),
; the key wait and the closing line through the console (wrap, line ends
; with their break checks).
%include "platform.inc"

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

main:
        mov     ax, 0013h
        bios    10h
        mov     ebx, [fs:46Ch]          ; seed from the time of day
        xor     ebx, 9E3779B9h
        imul    ebx, ebx, 85EBCA6Bh
        jnz     .seeded
        inc     ebx
.seeded:
        push    0A000h
        pop     es
        mov     si, PIXELS
.pixel: mov     ecx, 320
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
        jnz     .pixel

.wait:  mov     ah, 01h                 ; until a key waits; it stays there
        bios    16h
        jz      .wait
        mov     ax, 0003h
        bios    10h
        mov     si, message
        call    write
        call    line_end
        call    line_end
        mov     al, 0
        jmp     program_end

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

        section .data
message db      "Thanks For Watching! .. Greatings From Veldrano.", 0
        section .bss
image_end:

; FAREWH.COM: farewell written by hand as one program, platform and all
; (platform.inc), as the yardstick for the size of FAREWELL.COM: the mode
; sets, the drawing loop of loops/farewell.inc (the same generator and field),
; the key wait and the closing line through the console (wrap, line ends
; with their break checks).
%include "platform.inc"

main:
        mov     ax, 0013h
        bios    10h
        mov     ebx, [fs:46Ch]          ; seed from the time of day
        xor     ebx, 9E3779B9h
        imul    ebx, ebx, 85EBCA6Bh
        jnz     .seeded
        inc     ebx
.seeded:
%include "loops/farewell.inc"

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

        section .data
message db      "Thanks For Watching! .. Greatings From Veldrano.", 0
        section .bss
image_end:

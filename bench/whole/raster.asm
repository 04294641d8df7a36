; RASTWH.COM: raster written by hand as one program, platform and all
; (platform.inc), as the yardstick for the size of RASTER.COM: the title
; through the console (clear, foreground 15, texts, line ends with their
; break checks, the cursor placed on row 20), the timer line masked from the
; title on and unmasked on a break reported during it, and the frame loop of
; loops/raster.inc.
%define WANT_CLEAR
%define WANT_PLACE
%define BREAK_UNMASK
%include "platform.inc"

main:
        call    clear
        mov     al, 01h                 ; timer line masked, the rest enabled
        out     21h, al
        mov     [unmask_on_break], al

        ; The gradient: blue 1 up to 63, then down to 0.
        mov     di, table
        mov     cx, ENTRIES
        mov     dx, 0101h               ; DL blue, DH the step
.entry: xor     ax, ax
        stosw
        mov     al, dl
        stosb
        cmp     dl, 63
        jne     .step
        neg     dh
.step:  add     dl, dh
        loop    .entry

        mov     al, [attribute]         ; foreground 15
        and     al, 70h
        or      al, 0Fh
        mov     [attribute], al
        mov     si, title
.line:  call    write                   ; rows 1 to 4, the last one empty
        push    si
        call    line_end
        pop     si
        cmp     si, title_end
        jb      .line
        mov     dx, 1401h               ; column 1, row 20
        call    place_cursor
        mov     si, prompt
        call    write
        call    line_end
        mov     byte [unmask_on_break], 0

; ---- the frame loop (falls through once a key waits) --------------------
%include "loops/raster.inc"

        xor     al, al                  ; all lines enabled
        out     21h, al
        mov     dx, 3C8h                ; colour register 0 black
        out     dx, al
        inc     dx
        out     dx, al
        out     dx, al
        out     dx, al
        jmp     program_end             ; AL 0

        section .data
title   db      "                                 HI EVERYONE !           ", 0
        db      "                                 -------------           ", 0
        db      "         This is the example for the RASTER EFFECT wrote by VELDRANO", 0
        db      0
title_end:
prompt  db      "                            Press Any Key To Continue", 0
unmask_on_break db 0
        section .bss
table   resb    3 * ENTRIES
image_end:

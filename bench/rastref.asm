; RASTREF.COM: the raster-bar frame loop written by hand, as the yardstick
; for RASTER.COM: the loop of loops/raster.inc (the same work a pass, the
; same port operations in the same order) behind the same title screen,
; whose five texts are stored straight into text memory (the bench only
; looks at columns 2-9, background on every row). Also its loop's REP
; OUTSB build:
; also built as RASTREP.COM with -DREP_OUTSB
        cpu     386
        org     100h

%macro  bios 1
        int     %1
%endmacro

start:
        cld
        mov     ax, 0600h               ; clear the screen in the DOS attribute
        mov     bh, 07h
        xor     cx, cx
        mov     dx, 184Fh
        int     10h
        mov     ah, 02h                 ; cursor home
        xor     bx, bx
        xor     dx, dx
        int     10h

        mov     al, 01h                 ; timer line masked, the rest enabled
        out     21h, al

        ; The gradient: entries 1-63 rise to blue 63, 64-126 fall to 0.
        mov     di, table
        mov     al, 1
.rise:  mov     word [di], 0
        mov     [di+2], al
        add     di, 3
        inc     al
        cmp     al, 63
        jbe     .rise
        mov     al, 62
.fall:  mov     word [di], 0
        mov     [di+2], al
        add     di, 3
        sub     al, 1
        jnc     .fall

        ; The title, white on the background of the cleared screen.
        push    0B800h
        pop     es
        mov     si, title
.line:  lodsw                           ; offset in text memory, FFFFh = done
        cmp     ax, 0FFFFh
        je      .titled
        mov     di, ax
        mov     ah, 0Fh
.char:  lodsb
        test    al, al
        jz      .line
        stosw
        jmp     .char
.titled:
        push    cs
        pop     es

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
        mov     ah, 02h                 ; cursor to column 1, row 21
        xor     bx, bx
        mov     dx, 1400h
        int     10h
        mov     ax, 4C00h
        int     21h

title:
        dw      0 * 160
        db      "                                 HI EVERYONE !           ", 0
        dw      1 * 160
        db      "                                 -------------           ", 0
        dw      2 * 160
        db      "         This is the example for the RASTER EFFECT wrote by VELDRANO", 0
        dw      19 * 160
        db      "                            Press Any Key To Continue", 0
        dw      0FFFFh

        section .bss
table:  resb    3 * ENTRIES

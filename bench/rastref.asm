; RASTREF.COM: the raster-bar frame loop written by hand, as the yardstick
; for RASTER.COM. Same work per pass, same order of port operations: the
; hold counter test, the range test of the entry, the three bytes of the
; entry to the DAC (3C8h <- 0, 3C9h <- red, green, blue), the counter
; increment, one IN of 3DAh; at a vertical retrace the BIOS key-waiting
; test, then the restart.
;
; Written as tight as the pass allows: SI points at the current entry, BL is
; the hold counter, each colour byte goes from the table to AL right before
; its OUT. The advance that the counter asks for at 6 is made at the start
; of the next pass (the counter then reads 7), which writes the same
; sequence of entries and spares a copy of the old pointer. 19 instructions
; a pass, 5 of them port operations.
;
; The title screen is the same five texts, stored straight into text
; memory; the bench only looks at columns 2-9, which are background on
; every row.
        cpu     386
        org     100h

ENTRIES equ     126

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

; ---- the frame loop -------------------------------------------------------
restart:
        mov     bl, 1                   ; hold count
        mov     si, table               ; entry 1
pass:
        cmp     bl, 7                   ; the advance decided by the last pass
        jne     .held
        add     si, 3
        mov     bl, 2
.held:
        cmp     si, table + 3 * ENTRIES ; past entry 126: back to entry 1
        jb      .in_range
        mov     si, table
.in_range:
        mov     dx, 3C8h
        xor     al, al
        out     dx, al                  ; colour register 0
        inc     dx
        mov     al, [si]
        out     dx, al                  ; red
        mov     al, [si+1]
        out     dx, al                  ; green
        mov     al, [si+2]
        out     dx, al                  ; blue
        inc     bl
        mov     dl, 0DAh                ; 3DAh, input status register 1
        in      al, dx
        test    al, 08h                 ; vertical retrace
        jz      pass
        mov     ah, 01h                 ; a key waiting?
        int     16h
        jz      restart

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

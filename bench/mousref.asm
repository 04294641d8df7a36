; MOUSREF.COM: the mouse status loop written by hand, as the yardstick for
; MOUSESTA.COM. Each pass asks the driver for the position and buttons
; (INT 33h function 3), stores rows 3 to 5 straight into text memory
; ("X = " n "  ", "Y = " n "  ", "BUTTONS = " label and 14 blanks) and
; makes the Esc test of loops/escape.inc. No console, no BIOS cursor.
        cpu     386
        org     100h

%include "loops/escape.inc"

ATTR    equ     07h

start:
        cld
        push    0                       ; FS 0: the BIOS data area for the Esc test
        pop     fs
        mov     ax, 0600h               ; clear the screen
        mov     bh, ATTR
        xor     cx, cx
        mov     dx, 184Fh
        int     10h
        push    0B800h
        pop     es

        xor     ax, ax                  ; reset the driver
        int     33h
        mov     si, no_mouse
        test    ax, ax
        jz      .row1
        mov     si, mouse
.row1:  xor     di, di
        call    put_text
        mov     di, 1 * 160
        mov     si, esc_text
        call    put_text
        mov     ax, 0001h               ; show the cursor
        int     33h

pass:
        mov     ax, 0003h
        int     33h
        shr     cx, 3                   ; 8 driver units a cell
        shr     dx, 3
        push    dx
        mov     di, 2 * 160
        mov     si, x_text
        call    put_text
        mov     ax, cx
        call    put_number
        mov     si, blanks + 12         ; two blanks
        call    put_text
        mov     di, 3 * 160
        mov     si, y_text
        call    put_text
        pop     ax
        call    put_number
        mov     si, blanks + 12
        call    put_text
        cmp     bl, 3                   ; 4-255 keep the last label
        ja      .keep
        movzx   bx, bl
        add     bx, bx
        mov     ax, [labels + bx]
        mov     [label], ax
.keep:  mov     di, 4 * 160
        mov     si, buttons_text
        call    put_text
        mov     si, [label]
        call    put_text
        mov     si, blanks
        call    put_text
        escape_test pass

        mov     ax, 0002h               ; hide the cursor
        int     33h
        mov     ah, 02h                 ; text cursor to column 1, row 6
        xor     bx, bx
        mov     dx, 0500h
        int     10h
        mov     ax, 4C00h
        int     21h

; DS:SI, zero-terminated, to ES:DI in ATTR.
put_text:
        mov     ah, ATTR
.next:  lodsb
        test    al, al
        jz      .done
        stosw
        jmp     .next
.done:  ret

; AX in decimal to ES:DI.
put_number:
        push    bx
        push    cx
        push    dx
        mov     bx, 10
        xor     cx, cx
.split: xor     dx, dx
        div     bx
        push    dx
        inc     cx
        test    ax, ax
        jnz     .split
        mov     ah, ATTR
.put:   pop     dx
        mov     al, dl
        add     al, '0'
        stosw
        loop    .put
        pop     dx
        pop     cx
        pop     bx
        ret

mouse        db  "Mouse Installed !", 0
no_mouse     db  "Mouse Driver Not Installed !", 0
esc_text     db  '"ESC" To Exit..', 0
x_text       db  "X = ", 0
y_text       db  "Y = ", 0
buttons_text db  "BUTTONS = ", 0
blanks       db  "              ", 0
none_text    db  "NONE", 0
left_text    db  "LEFT", 0
right_text   db  "RIGHT", 0
both_text    db  "LEFT AND RIGHT", 0
empty_text   db  0
labels       dw  none_text, left_text, right_text, both_text
label        dw  empty_text

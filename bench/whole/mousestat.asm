; MOUSWH.COM: mousestat written by hand as one program, platform and all
; (platform.inc), as the yardstick for the size of MOUSESTA.COM and the
; speed of its status loop: the same console calls a pass (place cursor,
; three rows of texts and numbers, each row ended by a line end with its
; break check), the driver call with its vector check, the Esc test of
; loops/escape.inc.
; Assembled as it is (MOUSWH.COM, keeping DS and FS over its BIOS and driver
; calls) and keeping every register as ours does (platform.inc):
; also built as MOUSKEEP.COM with -DKEEP_EVERY_REGISTER
%define WANT_CLEAR
%define WANT_PLACE
%define WANT_NUMBER
%define WANT_MOUSE
%include "platform.inc"
%include "loops/escape.inc"

main:
        call    clear
        xor     ax, ax                  ; reset the driver
        call    mouse_call
        mov     si, no_mouse
        test    al, al
        jz      .row1
        mov     si, mouse
.row1:  call    write
        call    line_end
        mov     si, esc_text
        call    write
        call    line_end
        mov     ax, 0001h               ; show the cursor
        call    mouse_call

pass:
        mov     ax, 0003h
        call    mouse_call
        cmp     bl, 3                   ; 4-255 keep the last label
        ja      .keep
        movzx   bx, bl
        add     bx, bx
        mov     ax, [labels + bx]
        mov     [label], ax
.keep:  shr     dx, 3                   ; 8 driver units a cell
        push    dx
        shr     cx, 3
        push    cx
        mov     dx, 0301h               ; column 1, row 3
        call    place_cursor
        mov     si, x_text
        call    row
        mov     si, y_text
        call    row
        mov     si, buttons_text
        call    write
        mov     si, [label]
        call    write
        mov     si, blanks
        call    write
        call    line_end
        escape_test pass

        mov     ax, 0002h               ; hide the cursor
        call    mouse_call
        mov     al, 0
        jmp     program_end

; SI the text ahead of the number on the stack behind the return address;
; then two blanks and the line end.
row:
        call    write
        pop     bx
        pop     ax
        push    bx
        call    write_number
        mov     si, blanks + 12
        call    write
        jmp     line_end

        section .data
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
both_text    db  "LEFT AND RIGHT"
empty_text   db  0
labels       dw  none_text, left_text, right_text, both_text
label        dw  empty_text
        section .bss
image_end:

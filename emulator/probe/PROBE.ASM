; PROBE.COM - sets up and reads back machine state around a program run.
;
; Run from a batch file before and after the program under test:
;     PROBE M 01 A 17          40x25 text, screen filled with attribute 17h
;     RASTER.COM
;     PROBE S STATE.BIN        what RASTER left behind, and its exit code
;
; The command line is a list of commands, each one letter and its hex
; arguments: M mode, A attribute fill, C cursor, P mask, D colour register
; 0, K put a keystroke, R/E take keystrokes, G garbage (last), F font
; table, W wait for a keystroke, U wait for a key release, T wait ticks,
; X exit, S write the state record; none at all is "S STATE.BIN". What
; each does, and the record: docs/design.md, "The headless runs and the
; probe protocol". The handlers below say the rest.
;
; State record: a 128-byte header, then the text screen of the active page
; as the BIOS data area describes it (columns x rows cells, character and
; attribute bytes), read from B800h (B000h in mode 7).  Header offsets:
%define H_MAGIC     0   ; 'PRB1'
%define H_EXIT      4   ; word: AX of INT 21h AH=4Dh (AL code, AH how it ended)
%define H_MODE      6   ; byte: INT 10h AH=0Fh: AL mode
%define H_COLS10    7   ; byte: AH columns
%define H_PAGE      8   ; byte: BH active page
%define H_BDAMODE   9   ; byte: 40:49 video mode
%define H_COLS      10  ; word: 40:4A columns
%define H_ROWS1     12  ; byte: 40:84 rows - 1
%define H_CURX      13  ; byte: 40:50 cursor column of page 0
%define H_CURY      14  ; byte: 40:51 cursor row of page 0
%define H_CURX10    15  ; byte: INT 10h AH=03h page 0: DL column
%define H_CURY10    16  ; byte: DH row
%define H_CURSHAPE  17  ; word: CX cursor shape
%define H_DAC0      19  ; 3 bytes: DAC register 0 red, green, blue (3C7h/3C9h)
%define H_PICMASK   22  ; byte: in al,21h
%define H_KEYWAIT   23  ; byte: 1 when INT 16h AH=11h reports a keystroke
%define H_KEY       24  ; word: its code (0 when none); it stays in the buffer
%define H_BREAK     26  ; byte: 40:71 (bit 7: Ctrl-Break seen)
%define H_SHIFT     27  ; byte: 40:17 shift flags
%define H_KBHEAD    28  ; word: 40:1A buffer head
%define H_KBTAIL    30  ; word: 40:1C buffer tail
%define H_KBBUF     32  ; 32 bytes: 40:1E-40:3D buffer
%define H_TICKS     64  ; dword: 40:6C timer ticks since midnight
%define H_PAGESTART 68  ; word: 40:4E start of the active page in video memory
%define H_PAGESIZE  70  ; word: 40:4C page size
%define H_VECTORS   72  ; 7 x (offset, segment): INT 08h 09h 1Bh 1Ch 23h 24h 33h
%define H_PSP       100 ; word: the probe's PSP segment
%define H_TOP       102 ; word: PSP:0002, top of the probe's memory block
%define H_SCRSEG    104 ; word: segment the screen was read from
%define H_SCRLEN    106 ; word: screen bytes that follow the header
%define H_KBSTART   108 ; word: 40:80 buffer start
%define H_KBEND     110 ; word: 40:82 buffer end
%define H_PORT60    112 ; byte: in al,60h, the keyboard controller's last byte
%define H_SIZE      128

        cpu     8086                    ; it must run where the programs refuse to
        bits    16
        org     100h

start:
        mov     ah, 4Dh                 ; first, before anything can reset it
        int     21h
        mov     [exit_ax], ax
        mov     sp, stack_top           ; G may overwrite the default stack
        cld
        call    tail_start
        call    skip_blanks
        cmp     al, 0Dh
        jne     next_cmd
        mov     si, default_cmd

next_cmd:
        call    skip_blanks
        cmp     al, 0Dh
        je      finish
        mov     [token], si
        inc     si
        and     al, 0DFh                ; upper case
        mov     bx, commands
.find:
        cmp     byte [bx], 0
        je      bad_option
        cmp     al, [bx]
        je      .found
        add     bx, 3
        jmp     .find
.found:
        call    [bx + 1]
        cld                             ; a handler may have set DF
        call    need_end_of_token
        jmp     next_cmd

finish:
        mov     ax, 4C00h
        int     21h

commands:
        db 'M'
        dw cmd_mode
        db 'A'
        dw cmd_attr
        db 'C'
        dw cmd_cursor
        db 'P'
        dw cmd_pic
        db 'D'
        dw cmd_dac
        db 'K'
        dw cmd_key
        db 'R'
        dw cmd_read_key
        db 'E'
        dw cmd_empty
        db 'G'
        dw cmd_garbage
        db 'F'
        dw cmd_font
        db 'W'
        dw cmd_wait_key
        db 'U'
        dw cmd_wait_release
        db 'T'
        dw cmd_ticks
        db 'X'
        dw cmd_exit
        db 'S'
        dw cmd_state
        db 0

default_cmd:
        db 'S STATE.BIN', 0Dh

; ---------------------------------------------------------------- parsing

%include "emulator/probe/cmdline.inc"

; after a command and its arguments: a blank, a tab or the line end
need_end_of_token:
        mov     al, [si]
        cmp     al, ' '
        je      .ok
        cmp     al, 9
        je      .ok
        cmp     al, 0Dh
        jne     bad_option_pop
.ok:
        ret

; ax = next argument, a hex number of 1 to 4 digits
get_hex:
        call    skip_blanks
        mov     [token], si
        call    hex_word
        jc      bad_option_pop
        call    need_end_of_token
        mov     ax, dx
        ret

; file name argument copied to fname, NUL-terminated
get_name:
        call    skip_blanks
        mov     [token], si
        mov     di, fname
        mov     cx, 12
        call    copy_word
        jc      bad_option_pop
        ret

bad_option_pop:                         ; reached from inside a handler
bad_option:
        mov     dx, msg_bad
        mov     cx, msg_bad_len
        call    print
        mov     dx, [token]             ; the rest of the command line
        mov     di, dx
.len:
        cmp     byte [di], 0Dh
        je      .print
        inc     di
        jmp     .len
.print:
        mov     cx, di
        sub     cx, dx
        call    print
        mov     dx, crlf
        mov     cx, 2
        call    print
        mov     ax, 4C01h
        int     21h

; write cx bytes at ds:dx to standard output
print:
        mov     ah, 40h
        mov     bx, 1
        int     21h
        ret

; ---------------------------------------------------------------- commands

cmd_mode:
        call    get_hex
        xor     ah, ah
        int     10h
        ret

; es:di = start of the active page, cx = cells on screen, ax = columns
screen_geometry:
        push    ds
        mov     ax, 40h
        mov     ds, ax
        mov     di, [4Eh]
        mov     bx, 0B800h
        cmp     byte [49h], 7
        jne     .colour
        mov     bx, 0B000h
.colour:
        mov     es, bx
        xor     cx, cx
        mov     cl, [84h]
        inc     cx
        cmp     cx, 1
        jne     .rows
        mov     cx, 25                  ; BIOS without the rows byte
.rows:
        mov     ax, [4Ah]
        pop     ds
        push    ax
        mul     cx
        mov     cx, ax
        pop     ax
        ret

cmd_attr:
        call    get_hex
        push    ax
        call    screen_geometry
        pop     ax
        mov     ah, al
        mov     al, ' '
        rep     stosw
        push    cs
        pop     es
        mov     ah, 02h
        xor     bh, bh
        xor     dx, dx
        int     10h
        ret

cmd_cursor:
        call    get_hex
        push    ax
        call    get_hex
        mov     dh, al
        pop     ax
        mov     dl, al
        mov     ah, 02h
        xor     bh, bh
        int     10h
        ret

cmd_pic:
        call    get_hex
        out     21h, al
        ret

cmd_dac:
        call    get_hex
        mov     [dac_rgb], al
        call    get_hex
        mov     [dac_rgb + 1], al
        call    get_hex
        mov     [dac_rgb + 2], al
        mov     dx, 3C8h
        xor     al, al
        out     dx, al
        inc     dx
        mov     al, [dac_rgb]
        out     dx, al
        mov     al, [dac_rgb + 1]
        out     dx, al
        mov     al, [dac_rgb + 2]
        out     dx, al
        ret

cmd_key:
        call    get_hex
        mov     cx, ax
        mov     ah, 05h
        int     16h
        ret

cmd_read_key:
        mov     ah, 11h
        int     16h
        jz      .none
        mov     ah, 10h
        int     16h
.none:
        ret

cmd_empty:
        mov     ah, 11h
        int     16h
        jz      .done
        mov     ah, 10h
        int     16h
        jmp     cmd_empty
.done:
        ret

cmd_garbage:
        call    get_hex
        mov     bl, al
        call    skip_blanks             ; G must come last: it overwrites
        cmp     al, 0Dh                 ; the probe's own code
        jne     bad_option_pop
        jmp     garbage_fill

cmd_font:
        call    screen_geometry
        push    ax
        push    di
        mov     ax, 0720h
        rep     stosw
        pop     di
        mov     ax, 0700h
        mov     cx, 256
.char:
        stosw
        inc     al
        loop    .char
        push    cs
        pop     es
        pop     ax                      ; columns
        dec     al
        mov     dl, al
        push    ds
        mov     bx, 40h
        mov     ds, bx
        mov     dh, [84h]
        pop     ds
        or      dh, dh
        jnz     .rows
        mov     dh, 24
.rows:
        mov     ah, 02h
        xor     bh, bh
        int     10h
        ret

cmd_wait_key:
        sti                             ; a handler may have cleared IF
        mov     ah, 11h
        int     16h
        jz      cmd_wait_key
        ret

cmd_wait_release:
        sti
        in      al, 60h
        test    al, 80h
        jz      cmd_wait_release
        ret

cmd_ticks:
        call    get_hex
        mov     bx, ax
        push    ds
        mov     ax, 40h
        mov     ds, ax
        sti
        mov     dx, [6Ch]
.wait:
        mov     ax, [6Ch]
        sub     ax, dx
        cmp     ax, bx
        jb      .wait
        pop     ds
        ret

cmd_exit:
        call    get_hex
        mov     ah, 4Ch
        int     21h

cmd_state:
        call    get_name
        push    si
        mov     di, header
        mov     cx, H_SIZE / 2
        xor     ax, ax
        rep     stosw
        mov     word [header + H_MAGIC], 'PR'
        mov     word [header + H_MAGIC + 2], 'B1'
        mov     ax, [exit_ax]
        mov     [header + H_EXIT], ax

        mov     ah, 0Fh
        int     10h
        mov     [header + H_MODE], al
        mov     [header + H_COLS10], ah
        mov     [header + H_PAGE], bh
        mov     ah, 03h
        xor     bh, bh
        int     10h
        mov     [header + H_CURX10], dl
        mov     [header + H_CURY10], dh
        mov     [header + H_CURSHAPE], cx

        mov     dx, 3C7h
        xor     al, al
        out     dx, al
        mov     dx, 3C9h
        in      al, dx
        mov     [header + H_DAC0], al
        in      al, dx
        mov     [header + H_DAC0 + 1], al
        in      al, dx
        mov     [header + H_DAC0 + 2], al
        in      al, 21h
        mov     [header + H_PICMASK], al
        in      al, 60h
        mov     [header + H_PORT60], al

        mov     ah, 11h
        int     16h
        jz      .no_key
        mov     byte [header + H_KEYWAIT], 1
        mov     [header + H_KEY], ax
.no_key:
        mov     ax, 40h
        mov     es, ax
        mov     al, [es:49h]
        mov     [header + H_BDAMODE], al
        mov     ax, [es:4Ah]
        mov     [header + H_COLS], ax
        mov     al, [es:84h]
        mov     [header + H_ROWS1], al
        mov     ax, [es:50h]
        mov     [header + H_CURX], ax   ; column and row
        mov     al, [es:71h]
        mov     [header + H_BREAK], al
        mov     al, [es:17h]
        mov     [header + H_SHIFT], al
        mov     ax, [es:1Ah]
        mov     [header + H_KBHEAD], ax
        mov     ax, [es:1Ch]
        mov     [header + H_KBTAIL], ax
        mov     ax, [es:80h]
        mov     [header + H_KBSTART], ax
        mov     ax, [es:82h]
        mov     [header + H_KBEND], ax
        mov     ax, [es:6Ch]
        mov     [header + H_TICKS], ax
        mov     ax, [es:6Eh]
        mov     [header + H_TICKS + 2], ax
        mov     ax, [es:4Eh]
        mov     [header + H_PAGESTART], ax
        mov     ax, [es:4Ch]
        mov     [header + H_PAGESIZE], ax
        push    ds
        push    es
        pop     ds                      ; ds = BDA
        push    cs
        pop     es
        mov     si, 1Eh
        mov     di, header + H_KBBUF
        mov     cx, 16
        cld                             ; after INT 10h and 16h
        rep     movsw
        pop     ds

        xor     ax, ax
        mov     es, ax
        mov     si, vector_list
        mov     di, header + H_VECTORS
.vector:
        xor     bx, bx
        mov     bl, [si]
        or      bl, bl
        jz      .vectors_done
        shl     bx, 1
        shl     bx, 1
        mov     ax, [es:bx]
        mov     [di], ax
        mov     ax, [es:bx + 2]
        mov     [di + 2], ax
        add     di, 4
        inc     si
        jmp     .vector
.vectors_done:
        push    cs
        pop     es
        mov     [header + H_PSP], cs
        mov     ax, [2]
        mov     [header + H_TOP], ax

        call    screen_geometry         ; es:di page, cx cells
        push    cs
        pop     bx
        mov     ax, es
        mov     es, bx
        shl     cx, 1
        cmp     cx, 16384
        jbe     .length
        mov     cx, 16384
.length:
        mov     [header + H_SCRSEG], ax
        mov     [header + H_SCRLEN], cx
        mov     [scr_off], di

        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, fname
        int     21h
        jc      .cannot
        mov     bx, ax
        mov     ah, 40h
        mov     cx, H_SIZE
        mov     dx, header
        int     21h
        jc      .cannot
        mov     cx, [header + H_SCRLEN]
        mov     dx, [scr_off]
        push    ds
        mov     ds, [header + H_SCRSEG]
        mov     ah, 40h
        int     21h
        pop     ds
        jc      .cannot
        mov     ah, 3Eh
        int     21h
        jc      .cannot
        pop     si
        ret
.cannot:
        mov     dx, msg_write
        mov     cx, msg_write_len
        call    print
        mov     si, fname
.name_len:
        lodsb
        or      al, al
        jnz     .name_len
        mov     cx, si
        mov     dx, fname
        sub     cx, dx
        dec     cx
        call    print
        mov     dx, crlf
        mov     cx, 2
        call    print
        mov     ax, 4C02h
        int     21h


vector_list:
        db      08h, 09h, 1Bh, 1Ch, 23h, 24h, 33h, 0

msg_bad:        db 'PROBE: bad option: '
msg_bad_len     equ $ - msg_bad
msg_write:      db 'PROBE: cannot write '
msg_write_len   equ $ - msg_write
crlf:           db 0Dh, 0Ah

; Fill byte bl over everything the probe owns except its PSP, this routine
; and the top of its stack, then end.  Kept last in the image.
garbage_fill:
        mov     al, bl
        mov     di, 100h
        mov     cx, garbage_fill - 100h
        rep     stosb
        mov     di, image_end
        mov     cx, sp
        sub     cx, 32
        sub     cx, di
        rep     stosb
        mov     dx, fill_start
        mov     cl, 4
        shr     dx, cl
        mov     bp, cs
        add     bp, dx                  ; first paragraph past the stack
        mov     dx, [2]                 ; first paragraph past the block
.chunk:
        mov     cx, dx
        sub     cx, bp
        jbe     .done
        cmp     cx, 1000h               ; 64 KB at a time
        jbe     .fill
        mov     cx, 1000h
.fill:
        mov     es, bp
        add     bp, cx
        shl     cx, 1                   ; paragraphs to words
        shl     cx, 1
        shl     cx, 1
        xor     di, di
        mov     ah, al
        rep     stosw
        jmp     .chunk
.done:
        mov     ax, 4C00h
        int     21h
image_end:

; ---------------------------------------------------------------- data

        absolute $
        alignb  2
exit_ax:        resw 1
token:          resw 1
scr_off:        resw 1
dac_rgb:        resb 3
fname:          resb 14
        alignb  4
header:         resb H_SIZE
        alignb  2
                resb 512
        alignb  16
stack_top:
fill_start:

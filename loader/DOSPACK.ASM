; DOSPACK.ASM - what makes the pack's floppy boot a PC without DOS: its boot
; sector and the loader in the sectors the FAT file system reserves after
; it. The floppy stays a plain FAT12 disk for DOS, with the programs as
; files; booted, the loader shows a menu of them (MENU.INC, made from the
; program catalogue at build time), runs the one chosen as DOS would and
; comes back to the menu, saying how it ended and its exit code.
;
; nasm -f bin -I BUILD/loader/ -o DOSBOOT.BIN DOSPACK.ASM gives the boot
; sector (512 bytes) followed by the loader (LOADER_SECTORS sectors).
; scripts/dist.sh formats the floppy with this boot sector (mformat -B,
; which fills in the disk's parameters, the BPB) and 1 + LOADER_SECTORS
; reserved sectors, and writes the loader into sectors 2 on.
;
; Memory while it runs (linear addresses):
;     00000-004FF  the vectors and the BIOS data area
;     00500-07BFF  the loader's stack (top 7C00h)
;     07C00-07DFF  the boot sector
;     08000-0C3FF  the loader (segment 0800h), its FAT and sector buffers,
;                  the vectors it keeps
;     10000-       the program's block: PSP at 1000h:0, up to the top of
;                  memory that INT 12h reports
;
; It reads the floppy only; nothing is ever written to it.
;
; The programs' DOS services: INT 20h; INT 21h AH=00h, 02h, 09h, 25h, 35h
; and 4Ch (any other function returns with CF set and AX=0001h, invalid
; function); INT 1Bh as DOS leaves it (a Ctrl-Break is noted and acted on
; at the next character output, as ^C), INT 23h as DOS leaves it (the
; program ends), INT 24h (fail), and INT 33h as DOS leaves it without a
; mouse driver (an IRET). After every end, whatever the program left, the
; machine is set back for the menu: the vectors as the loader set them,
; the interrupt masks of the boot, text mode 03h with colour register 0
; black, the keyboard buffer empty and quiet (the key that ended a program
; is not a choice, nor its repeats); the prompt shows once keys count.
;
; On port E9h, which emulators (Bochs, QEMU's debug console) give as a byte
; channel and a PC leaves unused, it writes a line for each start and each
; menu, so that the tests can follow it:
;     "@@RUN NAME.COM"
;     "@@MENU mode=MM mask=PP dac0=RRGGBB: the result line"

        cpu     8086
        bits    16

LOADER_SEG      equ 0800h
LOADER_SECTORS  equ 16                  ; sectors 2 to 17 of the first track
PSP_SEG         equ 1000h
STACK_TOP       equ 7C00h               ; loader's stack, in segment 0
FAT_BUF         equ LOADER_SECTORS * 512 ; the first FAT, up to FAT_MAX sectors
FAT_MAX         equ 12
SECTOR_BUF      equ FAT_BUF + FAT_MAX * 512
IVT_KEPT        equ SECTOR_BUF + 512    ; the 256 vectors as the menu needs them
MAX_COM         equ 0FE00h              ; the largest .COM: the image and a stack in 64 KiB
CHANNEL         equ 0E9h
LOADER_MAGIC    equ 'DP'                ; at the loader's offset 2

; ------------------------------------------------------------ boot sector
; The BIOS loads it at 0000h:7C00h, the boot drive in DL. 8086 code only:
; the loader tells an older processor that it cannot go on.
        org     7C00h
boot:
        jmp     short boot_code
        nop
bs_oem          db "DOSPACK "
; The BIOS parameter block of a 1.44 MB floppy; mformat writes the disk's
; own over it.
bs_sector_bytes dw 512
bs_cluster_sectors db 1
bs_reserved     dw 1 + LOADER_SECTORS
bs_fats         db 2
bs_root_entries dw 224
bs_sectors      dw 2880
bs_media        db 0F0h
bs_fat_sectors  dw 9
bs_track_sectors dw 18
bs_heads        dw 2
bs_hidden       dd 0
bs_sectors_big  dd 0
bs_drive        db 0
                db 0
bs_signature    db 29h
bs_serial       dd 0
bs_label        db "DOSPACK    "
bs_fs_type      db "FAT12   "

boot_code:
        cli
        xor     ax, ax
        mov     ss, ax
        mov     sp, STACK_TOP
        mov     ds, ax
        sti
        cld
        mov     [bs_drive], dl          ; the boot drive, for boot_read
        ; The reserved sectors after this one are the loader, read one at a
        ; time to 0800h:0. A disk whose BPB reserves no room for it is not
        ; this pack's (DOS may have formatted it anew).
        mov     cx, [bs_reserved]
        dec     cx
        cmp     cx, LOADER_SECTORS
        jne     .no_loader
        mov     ax, LOADER_SEG
        mov     es, ax
        mov     ax, 1                   ; LBA of the loader's first sector
.next:
        push    ax
        push    cx
        call    boot_read
        pop     cx
        pop     ax
        jc      .read_failed
        mov     bx, es
        add     bx, 512 / 16
        mov     es, bx
        inc     ax
        loop    .next
        mov     ax, LOADER_SEG
        mov     es, ax
        cmp     word [es:2], LOADER_MAGIC
        jne     .no_loader
        jmp     LOADER_SEG:0            ; DL: the boot drive still
.read_failed:
        mov     si, boot_read_failed
        jmp     .say
.no_loader:
        mov     si, boot_no_loader
.say:
        lodsb
        test    al, al
        jz      .restart
        mov     ah, 0Eh
        mov     bx, 0007h
        int     10h
        jmp     .say
.restart:
        xor     ah, ah                  ; a key, then the BIOS boots again
        int     16h
        int     19h

; Reads the sector at LBA AX of drive DL to ES:0, three tries; CF set when
; it failed. Changes AX BX CX DH SI.
boot_read:
        mov     si, 3
.try:
        push    ax
        xor     dx, dx
        div     word [bs_track_sectors]
        mov     cl, dl
        inc     cl                      ; sector, from 1
        xor     dx, dx
        div     word [bs_heads]
        mov     ch, al                  ; cylinder
        mov     dh, dl                  ; head
        pop     ax
        mov     dl, [bs_drive]
        push    ax
        mov     ax, 0201h
        xor     bx, bx
        int     13h
        pop     ax
        jnc     .done
        push    ax
        xor     ah, ah                  ; reset the drive, then again
        int     13h
        pop     ax
        dec     si
        jnz     .try
        stc
.done:
        ret

boot_read_failed db "DOSPACK: the floppy could not be read.", 13, 10
                db "Press a key to start again.", 13, 10, 0
boot_no_loader  db "DOSPACK: no loader on this floppy; it holds files for DOS.", 13, 10
                db "Press a key to start again.", 13, 10, 0

        times   510 - ($ - $$) db 0
        dw      0AA55h

; ------------------------------------------------------------ loader
; At 0800h:0, entered with DL the boot drive and the boot sector, with the
; disk's BPB, still at 0000h:7C00h.
        section loader vstart=0 align=1
loader:
        jmp     short loader_start
        dw      LOADER_MAGIC

loader_start:
        cli
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        xor     ax, ax
        mov     ss, ax
        mov     sp, STACK_TOP
        sti
        cld
        mov     [drive], dl

        ; A 386 or later? With bits 12-14 of FLAGS set, the 8086 and 186
        ; read bits 12-15 all set, the 286 in real mode bits 12-14 all
        ; clear; the 386 keeps some of 12-14 and bit 15 clear. AND leaves
        ; OF clear, so JLE takes both a zero and a set sign.
        pushf
        pushf
        pop     ax
        or      ah, 70h
        push    ax
        popf
        pushf
        pop     ax
        popf
        and     ah, 0F0h
        jg      cpu_ok
        mov     si, old_cpu_text
        call    say
.stop:
        sti                             ; Ctrl-Alt-Del still restarts the PC
        hlt
        jmp     .stop

        cpu     386
cpu_ok:
        ; The file system from the boot sector's BPB: where the FAT, the
        ; root directory and the data begin.
        push    ds
        xor     ax, ax
        mov     ds, ax
        mov     si, 7C00h + 0Bh
        mov     di, bpb
        mov     cx, BPB_SIZE
        rep     movsb
        pop     ds
        cmp     word [sector_bytes], 512
        jne     .bad_disk
        cmp     byte [cluster_sectors], 0
        je      .bad_disk
        mov     ax, [fat_sectors]
        test    ax, ax
        jz      .bad_disk
        cmp     ax, FAT_MAX
        ja      .bad_disk
        ; The geometry the BIOS reads the drive by: a USB stick started as
        ; a hard disk has another than the floppy's of the BPB. The BPB's
        ; stands where the BIOS says nothing.
        push    es
        xor     di, di                  ; ES:DI 0:0, as some BIOSes want
        mov     es, di
        mov     ah, 08h
        mov     dl, [drive]
        int     13h
        pop     es
        jc      .geometry
        and     cx, 3Fh                 ; sectors a track
        jz      .geometry
        mov     [track_sectors], cx
        movzx   dx, dh
        inc     dx                      ; heads
        mov     [heads], dx
.geometry:
        cmp     word [track_sectors], 0
        je      .bad_disk
        cmp     word [heads], 0
        je      .bad_disk
        mov     ax, [reserved]
        mov     [fat_lba], ax
        movzx   cx, byte [fats]
        mov     ax, [fat_sectors]
        mul     cx
        add     ax, [reserved]
        mov     [root_lba], ax
        mov     ax, [root_entries]
        add     ax, 15
        shr     ax, 4                   ; 16 entries a sector
        mov     [root_sectors], ax
        add     ax, [root_lba]
        mov     [data_lba], ax
        ; The first FAT, whole, to FAT_BUF.
        mov     ax, [fat_lba]
        mov     bx, FAT_BUF
        mov     cx, [fat_sectors]
.fat:
        call    read_sector
        jc      .bad_read
        inc     ax
        add     bx, 512
        loop    .fat
        jmp     .disk_ok
.bad_disk:
        mov     si, bad_disk_text
        jmp     .fatal
.bad_read:
        mov     si, bad_read_text
.fatal:
        call    say
        jmp     loader_start.stop
.disk_ok:

        ; The interrupt masks as the BIOS left them, for every return to
        ; the menu.
        in      al, 21h
        mov     [mask_master], al
        in      al, 0A1h
        mov     [mask_slave], al

        ; DOS's vectors, then all 256 kept as they are now.
        push    es
        xor     ax, ax
        mov     es, ax
        mov     si, dos_vectors
        cli
.vector:
        lodsw                           ; the number, then the handler
        test    ax, ax
        jz      .vectors_set
        mov     di, ax
        shl     di, 2
        lodsw
        stosw
        mov     [es:di], cs
        jmp     .vector
.vectors_set:
        push    ds
        push    es
        pop     ds
        pop     es
        xor     si, si
        mov     di, IVT_KEPT
        mov     cx, 512
        rep     movsw
        push    es
        pop     ds
        sti
        pop     es
        mov     byte [result], 0

; ------------------------------------------------------------ the menu
menu:
        call    machine_reset
        call    draw_menu
        call    keyboard_settle
        call    draw_prompt             ; keys count from here on
        call    channel_menu
.key:
        xor     ah, ah
        int     16h
        cmp     al, '1'
        jb      .key
        cmp     al, '0' + PROGRAM_COUNT
        ja      .key
        sub     al, '1'
        movzx   bx, al
        shl     bx, 3                   ; PROGRAM_ENTRY bytes an entry
        add     bx, program_table
        mov     [chosen], bx
        call    run_program
        jmp     menu

; The screen: the title, one entry a program (its key, DOS name, how it
; ends, its about text) and the result of the last run.
draw_menu:
        mov     dx, 0101h
        call    cursor_at
        mov     bl, 1Fh
        mov     si, title_text
        call    put_text
        mov     si, pack_version
        call    put_text
        mov     si, title_tail
        call    put_text
        mov     dh, 3
        mov     si, program_table
        mov     byte [key_char], '1'
.entry:
        mov     dl, 2
        call    cursor_at
        push    si
        mov     bl, 0Fh
        mov     al, [key_char]
        call    put_char
        mov     dl, 5
        call    cursor_at
        mov     si, [si + 2]            ; the DOS name
        call    put_text
        mov     dl, 19
        call    cursor_at
        pop     si
        push    si
        mov     bl, 07h
        mov     si, [si + 4]            ; how it ends
        call    put_text
        pop     si
        push    si
        mov     si, [si + 6]            ; the about text, its lines
.about:
        inc     dh
        mov     dl, 5
        call    cursor_at
        call    put_line
        jnc     .about
        pop     si
        add     dh, 2
        add     si, PROGRAM_ENTRY
        inc     byte [key_char]
        cmp     byte [key_char], '1' + PROGRAM_COUNT
        jb      .entry
        mov     dx, (22 << 8) | 2
        cmp     byte [result], 0
        je      .prompt
        call    cursor_at
        mov     bl, 0Eh
        mov     si, result
        call    put_text
.prompt:
        ret

; The prompt, once the menu takes keys.
draw_prompt:
        mov     dx, (24 << 8) | 2
        call    cursor_at
        mov     bl, 07h
        mov     si, prompt_text
        call    put_text
        ret

; ------------------------------------------------------------ running one
; Runs the program of the entry at [chosen] and leaves the line that says
; how it went in `result`.
run_program:
        mov     bx, [chosen]
        mov     si, [bx + 2]
        mov     di, result
        call    copy_text               ; the result line starts with its name
        mov     [result_end], di
        mov     byte [how], 0FFh

        ; Its directory entry.
        mov     ax, [root_lba]
        mov     cx, [root_sectors]
.root:
        mov     bx, SECTOR_BUF
        call    read_sector
        jc      .unreadable
        mov     di, SECTOR_BUF
.dir_entry:
        cmp     byte [di], 0            ; no entry after this one
        je      .missing
        test    byte [di + 11], 18h     ; a folder or the volume label
        jnz     .other
        push    di
        mov     si, [chosen]
        mov     si, [si]                ; its 11-byte directory name
        push    cx
        mov     cx, 11
        repe    cmpsb
        pop     cx
        pop     di
        je      .found
.other:
        add     di, 32
        cmp     di, SECTOR_BUF + 512
        jb      .dir_entry
        inc     ax
        loop    .root
.missing:
        mov     si, missing_text
        jmp     .failed
.unreadable:
        mov     si, unreadable_text
        jmp     .failed
.too_large:
        mov     si, too_large_text
        jmp     .failed
.damaged:
        mov     si, damaged_text
.failed:
        mov     di, [result_end]
        call    copy_text
        ret

.found:
        cmp     word [di + 1Eh], 0
        jne     .too_large
        mov     ax, [di + 1Ch]          ; its size
        test    ax, ax
        jz      .damaged
        cmp     ax, MAX_COM
        ja      .too_large
        mov     [com_size], ax
        mov     ax, [di + 1Ah]
        mov     [cluster], ax

        ; The block: from the PSP to the top of memory, all of it for the
        ; program, as DOS gives a .COM the largest free block.
        int     12h
        shl     ax, 6
        mov     [top_para], ax
        sub     ax, PSP_SEG
        jbe     .too_large
        cmp     ax, 1000h
        jb      .small
        mov     ax, 1000h
.small:
        shl     ax, 4                   ; bytes of it in the PSP's segment (0: 64 KiB)
        mov     [stack_top], ax
        mov     bx, [com_size]
        add     bx, 100h + 2
        dec     ax
        cmp     bx, ax
        ja      .too_large
        ; What the last program left in memory goes: the segment zero.
        push    es
        mov     ax, PSP_SEG
        mov     es, ax
        xor     di, di
        mov     cx, [stack_top]
        shr     cx, 1
        jnz     .clear
        mov     cx, 8000h
.clear:
        xor     ax, ax
        rep     stosw
        pop     es

        ; The image, cluster by cluster, through the sector buffer.
        mov     word [load_at], 100h
.cluster:
        mov     ax, [cluster]
        cmp     ax, 2
        jb      .damaged
        cmp     ax, 0FF0h
        jae     .damaged
        sub     ax, 2
        movzx   cx, byte [cluster_sectors]
        mul     cx
        add     ax, [data_lba]
.sector:
        mov     bx, SECTOR_BUF
        call    read_sector
        jc      .unreadable
        push    cx
        push    es
        mov     si, SECTOR_BUF
        mov     di, [load_at]
        mov     cx, PSP_SEG
        mov     es, cx
        mov     cx, 256
        rep     movsw
        pop     es
        pop     cx
        mov     [load_at], di
        sub     di, 100h
        cmp     di, [com_size]
        jae     .loaded
        inc     ax
        loop    .sector
        call    next_cluster
        jmp     .cluster
.loaded:

        ; The PSP, as DOS lays it out.
        push    es
        mov     ax, PSP_SEG
        mov     es, ax
        mov     word [es:0], 20CDh      ; INT 20h
        mov     ax, [top_para]
        mov     [es:2], ax
        push    ds
        xor     si, si
        mov     ds, si
        mov     si, 22h * 4             ; INT 22h, 23h and 24h as they are
        mov     di, 0Ah
        mov     cx, 6
        rep     movsw
        pop     ds
        mov     word [es:50h], 21CDh    ; INT 21h, RETF
        mov     byte [es:52h], 0CBh
        mov     di, 5Dh                 ; two empty FCBs
        mov     al, ' '
        mov     cx, 11
        rep     stosb
        mov     di, 6Dh
        mov     cx, 11
        rep     stosb
        mov     byte [es:81h], 0Dh      ; an empty command tail
        pop     es

        ; No break from before counts for the program.
        push    ds
        push    word 40h
        pop     ds
        and     byte [71h], 7Fh
        pop     ds
        mov     byte [break_seen], 0
        mov     byte [break_pending], 0
        call    machine_reset           ; a clear screen in text mode 03h
        mov     si, run_line
        call    channel_text
        mov     si, [chosen]
        mov     si, [si + 2]
        call    channel_text
        mov     al, 10
        out     CHANNEL, al

        ; The program, with SS = PSP, SP at the block's top over a word 0
        ; (a RET goes to the INT 20h at PSP:0), the registers as DOS starts
        ; a .COM.
        mov     [loader_sp], sp
        cli
        mov     ax, PSP_SEG
        mov     ss, ax
        mov     sp, [cs:stack_top]
        sub     sp, 2
        mov     bx, sp
        mov     word [ss:bx], 0
        sti
        mov     ds, ax
        mov     es, ax
        mov     dx, ax
        xor     ax, ax
        xor     bx, bx
        mov     cx, 00FFh
        mov     si, 0100h
        mov     di, sp
        mov     bp, 091Ch
        push    ds
        push    si
        retf

; The program has ended (AH how, AL the exit code): the loader's stack
; and state back, then the result line.
program_end:
        cli
        cld
        mov     [cs:how], ah
        mov     [cs:exit_code], al
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        xor     ax, ax
        mov     ss, ax
        mov     sp, [loader_sp]
        call    vectors_back
        ; An end from inside an interrupt handler would leave its line in
        ; service at the controllers: end it (with none in service, as
        ; after every normal end, this does nothing).
        mov     al, 20h
        out     0A0h, al
        out     20h, al
        mov     al, [mask_master]
        out     21h, al
        mov     al, [mask_slave]
        out     0A1h, al
        push    ds
        push    word 40h
        pop     ds
        test    byte [71h], 80h         ; the BIOS's Ctrl-Break mark
        setnz   al
        and     byte [71h], 7Fh
        pop     ds
        or      [break_seen], al
        sti

        mov     di, [result_end]
        mov     si, ended_text
        call    copy_text
        movzx   ax, byte [exit_code]
        call    put_number
        mov     si, by_20h_text
        cmp     byte [how], 20h
        je      .how
        mov     si, by_4ch_text
        cmp     byte [how], 4Ch
        je      .how
        mov     si, by_00h_text
        cmp     byte [how], 00h
        je      .how
        mov     si, by_22h_text
        cmp     byte [how], 22h
        je      .how
        mov     si, by_23h_text
.how:
        call    copy_text
        cmp     byte [break_seen], 0
        je      .done
        mov     si, after_break_text
        call    copy_text
.done:
        mov     si, full_stop
        call    copy_text
        ret

; The next cluster of [cluster] from the FAT (12-bit entries); to
; run_program's .damaged when it is past the FAT.
next_cluster:
        mov     bx, [cluster]
        mov     si, bx
        shr     si, 1
        add     si, bx                  ; 1.5 bytes an entry
        mov     ax, [fat_sectors]
        shl     ax, 9
        dec     ax
        cmp     si, ax
        jae     .past
        mov     ax, [FAT_BUF + si]
        test    bl, 1
        jz      .even
        shr     ax, 4
.even:
        and     ax, 0FFFh
        mov     [cluster], ax
        ret
.past:
        add     sp, 2
        jmp     run_program.damaged

; ------------------------------------------------------------ the machine
; The interrupt vectors as the loader keeps them. Interrupts off.
vectors_back:
        push    es
        xor     di, di
        mov     es, di
        mov     si, IVT_KEPT
        mov     cx, 512
        rep     movsw
        pop     es
        ret

; What the menu needs, whatever a program left: text mode 03h (the mode
; set also loads the standard palette, clears the screen, takes page 0
; and the standard cursor) and colour register 0 black. No mouse driver is
; loaded (INT 33h aims at an IRET), so no mouse cursor can be left shown.
machine_reset:
        mov     ax, 0003h
        int     10h
        mov     dx, 3C8h
        xor     al, al
        out     dx, al
        inc     dx
        out     dx, al
        out     dx, al
        out     dx, al
        ret

; The keyboard buffer emptied, and kept empty until no keystroke has come
; for QUIET_TICKS timer ticks, longer than the half second a keyboard waits
; before it repeats a held key: neither the key that ended a program, nor
; its repeats while it is held, nor a Ctrl-Break's 0000h is taken as a
; choice.
QUIET_TICKS     equ 12                  ; about two thirds of a second
keyboard_settle:
        push    es
        push    word 40h
        pop     es
.again:
        call    keyboard_flush
        mov     ax, [es:6Ch]
.wait:
        sti
        hlt                             ; until the next interrupt
        mov     dx, [es:1Ah]
        cmp     dx, [es:1Ch]
        jne     .again                  ; a keystroke: empty, count again
        mov     dx, [es:6Ch]
        sub     dx, ax
        cmp     dx, QUIET_TICKS
        jb      .wait
        pop     es
        ret

keyboard_flush:
        push    es
        push    word 40h
        pop     es
        cli
        mov     ax, [es:1Ah]
        mov     [es:1Ch], ax
        sti
        pop     es
        ret

; ------------------------------------------------------------ DOS
dos_vectors:
        dw      1Bh, dos_break
        dw      20h, dos_int20
        dw      21h, dos_int21
        dw      22h, dos_terminate
        dw      23h, dos_ctrl_c
        dw      24h, dos_critical
        dw      33h, no_mouse
        dw      0

; INT 1Bh as DOS leaves it: the Ctrl-Break is noted, for the next
; character output.
dos_break:
        mov     byte [cs:break_pending], 1
        iret

; INT 23h as DOS leaves it: the program ends.
dos_ctrl_c:
        mov     ax, 2300h
        jmp     program_end

; INT 22h: where a program that jumps to its terminate address ends.
dos_terminate:
        mov     ax, 2200h
        jmp     program_end

; INT 24h: a critical error fails the call (none of the loader's services
; has one).
dos_critical:
        mov     al, 3
        iret

; INT 33h: no mouse driver, as on DOS without one, where the vector aims at
; an IRET; a vector left over from before the boot would lead anywhere.
no_mouse:
        iret

dos_int20:
        mov     ax, 2000h
        jmp     program_end

dos_int21:
        cmp     ah, 4Ch
        je      .exit
        cmp     ah, 00h
        je      .terminate
        cmp     ah, 02h
        je      .char
        cmp     ah, 09h
        je      .text
        cmp     ah, 25h
        je      .set_vector
        cmp     ah, 35h
        je      .get_vector
        ; Any other: invalid function.
        mov     ax, 0001h
        push    bp
        mov     bp, sp
        or      byte [bp + 6], 1        ; CF in the caller's flags
        pop     bp
        iret
.exit:
        mov     ah, 4Ch
        jmp     program_end
.terminate:
        mov     ax, 0000h
        jmp     program_end
.char:
        push    ax
        mov     al, dl
        call    dos_output
        pop     ax
        mov     al, dl
        jmp     .break_check
.text:
        push    ax
        push    si
        mov     si, dx
.next:
        lodsb
        cmp     al, '$'
        je      .printed
        call    dos_output
        jmp     .next
.printed:
        pop     si
        pop     ax
        mov     al, '$'
.break_check:
        ; A Ctrl-Break noted since: "^C" and INT 23h, as DOS does.
        cmp     byte [cs:break_pending], 0
        je      .done
        mov     byte [cs:break_pending], 0
        push    ax
        mov     al, '^'
        call    dos_output
        mov     al, 'C'
        call    dos_output
        mov     al, 13
        call    dos_output
        mov     al, 10
        call    dos_output
        pop     ax
        int     23h
.done:
        iret
.set_vector:
        ; The vector AL gets DS:DX, with interrupts off between the words.
        push    bx
        push    es
        xor     bx, bx
        mov     es, bx
        mov     bl, al
        shl     bx, 2
        pushf
        cli
        mov     [es:bx], dx
        mov     [es:bx + 2], ds
        popf
        pop     es
        pop     bx
        iret
.get_vector:
        ; ES:BX the vector AL.
        push    ds
        xor     bx, bx
        mov     ds, bx
        mov     bl, al
        shl     bx, 2
        les     bx, [bx]
        pop     ds
        iret

; AL to the screen at the cursor, by the BIOS's teletype; everything
; kept.
dos_output:
        push    ax
        push    bx
        push    bp                      ; some video BIOSes change BP
        mov     ah, 0Eh
        mov     bx, 0007h
        int     10h
        pop     bp
        pop     bx
        pop     ax
        ret

; ------------------------------------------------------------ helpers
; Sector at LBA AX of the boot drive to DS:BX, three tries; CF set when it
; failed. Keeps every register.
read_sector:
        pusha
        push    es
        push    ds
        pop     es
        mov     bp, 3
.try:
        pusha
        xor     dx, dx
        div     word [track_sectors]
        mov     cl, dl
        inc     cl                      ; sector, from 1
        xor     dx, dx
        div     word [heads]
        mov     ch, al                  ; cylinder: its low 8 bits
        shl     ah, 6
        or      cl, ah                  ; and its high 2
        mov     dh, dl                  ; head
        mov     dl, [drive]
        mov     ax, 0201h
        int     13h
        popa
        jnc     .done
        pusha
        xor     ah, ah                  ; reset the drive, then again
        mov     dl, [drive]
        int     13h
        popa
        dec     bp
        jnz     .try
        stc
.done:
        pop     es
        popa
        ret

; The zero-ended text at DS:SI in attribute BL at the cursor (page 0),
; the cursor advancing. put_line stops at a line end (10) too, with CF
; clear, and at the end with CF set.
put_text:
        call    put_line
        jnc     put_text
        ret
put_line:
        lodsb
        test    al, al
        jz      .end
        cmp     al, 10
        je      .line
        call    put_char
        jmp     put_line
.line:
        clc
        ret
.end:
        stc
        ret

; AL in attribute BL at the cursor, the cursor one column on.
put_char:
        pusha
        mov     ah, 09h
        xor     bh, bh
        mov     cx, 1
        int     10h
        mov     ah, 03h
        int     10h
        inc     dl
        mov     ah, 02h
        int     10h
        popa
        ret

; The cursor of page 0 to row DH, column DL, both from 1.
cursor_at:
        pusha
        sub     dx, 0101h
        mov     ah, 02h
        xor     bh, bh
        int     10h
        popa
        ret

; Copies the zero-ended text at SI to DI, DI left at its zero.
copy_text:
        lodsb
        stosb
        test    al, al
        jnz     copy_text
        dec     di
        ret

; AX in decimal to DI, zero-ended, DI left at the zero.
put_number:
        mov     bx, 10
        xor     cx, cx
.digit:
        xor     dx, dx
        div     bx
        push    dx
        inc     cx
        test    ax, ax
        jnz     .digit
.out:
        pop     ax
        add     al, '0'
        stosb
        loop    .out
        mov     byte [di], 0
        ret

; The zero-ended text at SI to the byte channel.
channel_text:
        lodsb
        test    al, al
        jz      .done
        out     CHANNEL, al
        jmp     channel_text
.done:
        ret

; "@@MENU", the state the menu runs in as read back from the machine (the
; video mode, the master interrupt mask, colour register 0) and the result
; line, to the byte channel.
channel_menu:
        mov     si, menu_line
        call    channel_text
        push    ds
        push    word 40h
        pop     ds
        mov     al, [49h]
        pop     ds
        call    channel_hex
        mov     si, mask_label
        call    channel_text
        in      al, 21h
        call    channel_hex
        mov     si, dac_label
        call    channel_text
        mov     dx, 3C7h
        xor     al, al
        out     dx, al
        mov     dx, 3C9h
        mov     cx, 3
.dac:
        in      al, dx
        call    channel_hex
        loop    .dac
        mov     al, ':'
        out     CHANNEL, al
        mov     al, ' '
        out     CHANNEL, al
        mov     si, result
        call    channel_text
        mov     al, 10
        out     CHANNEL, al
        ret

; AL as two hexadecimal digits to the byte channel; DX kept.
channel_hex:
        push    ax
        shr     al, 4
        call    .digit
        pop     ax
        and     al, 0Fh
.digit:
        add     al, '0'
        cmp     al, '9'
        jbe     .out
        add     al, 'A' - '9' - 1
.out:
        out     CHANNEL, al
        ret

; The zero-ended text at SI to the screen by the BIOS's teletype (before
; the menu, for what stops the loader).
say:
        lodsb
        test    al, al
        jz      .done
        mov     ah, 0Eh
        mov     bx, 0007h
        int     10h
        jmp     say
.done:
        ret

; ------------------------------------------------------------ data
old_cpu_text    db "DOSPACK needs a 386 or later processor; this PC has an older one.", 13, 10
                db "The programs cannot run here.", 13, 10, 0
bad_disk_text   db "DOSPACK: this floppy's file system is not one the loader reads.", 13, 10, 0
bad_read_text   db "DOSPACK: the floppy could not be read.", 13, 10, 0
title_text      db " DOSPACK ", 0
title_tail      db ": the programs of the pack, without DOS ", 0
prompt_text     db "Press the number of a program to run it.", 0
missing_text    db " is not on the floppy.", 0
unreadable_text db " could not be read from the floppy.", 0
too_large_text  db " is too large to run.", 0
damaged_text    db " is damaged on the floppy.", 0
ended_text      db " ended with exit code ", 0
by_20h_text     db " (INT 20h)", 0
by_4ch_text     db " (INT 21h AH=4Ch)", 0
by_00h_text     db " (INT 21h AH=00h)", 0
by_22h_text     db " (INT 22h)", 0
by_23h_text     db " (Ctrl-C, INT 23h)", 0
after_break_text db ", after a Ctrl-Break", 0
full_stop       db ".", 0
run_line        db "@@RUN ", 0
menu_line       db "@@MENU mode=", 0
mask_label      db " mask=", 0
dac_label       db " dac0=", 0

%include "MENU.INC"

; The BPB's fields, as copied from the boot sector.
bpb:
sector_bytes    dw 0
cluster_sectors db 0
reserved        dw 0
fats            db 0
root_entries    dw 0
sectors         dw 0
media           db 0
fat_sectors     dw 0
track_sectors   dw 0
heads           dw 0
BPB_SIZE        equ $ - bpb

drive           db 0
fat_lba         dw 0
root_lba        dw 0
root_sectors    dw 0
data_lba        dw 0
mask_master     db 0
mask_slave      db 0
chosen          dw 0
key_char        db 0
com_size        dw 0
cluster         dw 0
load_at         dw 0
top_para        dw 0
stack_top       dw 0
loader_sp       dw 0
how             db 0
exit_code       db 0
break_seen      db 0
break_pending   db 0
result_end      dw 0
result          times 80 db 0

%if $ - $$ > LOADER_SECTORS * 512
%error "the loader is larger than its reserved sectors"
%endif
        times   LOADER_SECTORS * 512 - ($ - $$) db 0

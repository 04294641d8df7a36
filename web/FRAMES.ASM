; _FRAMES.COM: waits until the emulated VGA has begun ten vertical
; retraces, about 0.14 s of the machine's own time at 70 Hz, whatever its
; speed, and ends with exit code 0. The page's batch file runs it after a
; program and before it writes the end file: by then the emulator has drawn
; the program's last screen, also after a change of video mode (the
; emulator goes on drawing in the old mode's size for some 50 ms of its
; time after one). web/batch.mjs carries these bytes; nasm -f bin makes
; them.
        org 100h
        mov dx, 3DAh            ; input status 1 (colour): bit 3 the retrace
        mov cx, 10
.frame: in al, dx               ; wait for the end of a retrace...
        test al, 8
        jnz .frame
.wait:  in al, dx               ; ...then for the start of the next
        test al, 8
        jz .wait
        loop .frame
        ret                     ; to PSP:0, INT 20h

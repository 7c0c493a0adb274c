; A stand-in for a user who presses Ctrl-Break while a program writes a file,
; for the tests under DOSBox, which never raises interrupt 23h itself. It stays
; resident with a hook on interrupt 21h: the first time a program writes to a
; file handle above the five standard ones (function 40h, BX >= 5) it raises
; interrupt 23h, as DOS does when it finds Ctrl-Break, before the write. After
; that it only passes every call on.

        bits 16
        cpu 8086
        org 0x100

start:
        jmp install

old_vector:
        dd 0
fired:
        db 0

hook:
        cmp ah, 0x40
        jne pass_on
        cmp bx, 5
        jb pass_on
        cmp byte [cs:fired], 0
        jne pass_on
        mov byte [cs:fired], 1
        int 0x23
pass_on:
        jmp far [cs:old_vector]

install:
        mov ax, 0x3521
        int 0x21
        mov [old_vector], bx
        mov [old_vector + 2], es
        mov dx, hook
        mov ax, 0x2521
        int 0x21
        mov dx, (install - start + 0x100 + 15) / 16
        mov ax, 0x3100
        int 0x21

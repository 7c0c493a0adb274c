; A stand-in for the interrupt 33h driver that an emulator brings (DOSBox's),
; for testing TALVORIN /B: it stays resident and answers function 0 (a mouse
; with two buttons), function 3 (the buttons) and function 0Bh (the motion
; counters) from a script counted in calls of function 0Bh, which TALVORIN
; makes once a timer tick.

        cpu     8086
        bits    16
        org     0x100

        jmp     install

calls:          dw 0
next:           dw script
buttons:        dw 0
; At call n: motion across, motion down, buttons held from then on.
script:         dw 20, 40, 0, 0
                dw 35, 0, 0, 1
                dw 40, 0, 0, 0
                dw 0xFFFF, 0, 0, 0

handler:
        cmp     ax, 0x0000
        je      .reset
        cmp     ax, 0x0003
        je      .state
        cmp     ax, 0x000B
        je      .motion
        iret
.reset:
        mov     ax, 0xFFFF
        mov     bx, 2
        iret
.state:
        mov     bx, [cs:buttons]
        xor     cx, cx
        xor     dx, dx
        iret
.motion:
        push    si
        inc     word [cs:calls]
        mov     si, [cs:next]
        xor     cx, cx
        xor     dx, dx
        mov     bx, [cs:calls]
        cmp     bx, [cs:si]
        jne     .done
        mov     cx, [cs:si + 2]
        mov     dx, [cs:si + 4]
        mov     bx, [cs:si + 6]
        mov     [cs:buttons], bx
        add     word [cs:next], 8
.done:
        pop     si
        iret

install:
        mov     dx, handler
        mov     ax, 0x2533
        int     0x21
        mov     dx, (install - $$ + 0x100 + 15) / 16
        mov     ax, 0x3100
        int     0x21

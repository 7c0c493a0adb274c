; The resident driver's interrupt entries, in front of everything else the
; driver keeps: the serial port's handler behind its driver block (the 16 bytes
; that a menu program's loader finds through the port's vector), the interrupt
; 33h handler behind its two signature words, and the timer and keyboard
; handlers, which run the interrupted program's earlier handler first.
;
; Every entry reaches its C++ routine with CS = DS = ES = SS (a .COM
; program's one segment), a stack of the driver's own, the direction flag
; clear and the saved registers (talvorin::interrupt_frame) as its argument.
; Entries start with interrupts disabled (the processor clears the flag for
; hardware interrupts and for INT alike) and the C++ code never enables them,
; so the few bytes that hold the caller's stack while it is switched are never
; in use twice.

        bits 16
        cpu 386

        global talvorin_entry
        global talvorin_driver_block
        global talvorin_serial_entry
        global talvorin_mouse_signature
        global talvorin_mouse_entry
        global talvorin_timer_entry
        global talvorin_keyboard_entry
        global talvorin_earlier_timer
        global talvorin_earlier_keyboard
        global talvorin_earlier_mouse
        global talvorin_call_earlier_mouse
        global talvorin_stack_bottom
        global talvorin_stack_size
        extern dos_start
        extern talvorin_serial_interrupt
        extern talvorin_timer_tick
        extern talvorin_keyboard_interrupt
        extern talvorin_mouse_services

STACK_SIZE equ 768

        section .text.com_entry progbits alloc exec nowrite
; A .COM program starts at its first byte; the installing part lies behind
; what stays resident.
talvorin_entry:
        jmp dos_start

; The driver block: port number, base port, the two video descriptors, menu
; space, signatures, menu segment. Filled in when the driver installs. It and
; the signature of interrupt 33h are data in front of code: sections of their
; own, which the linker script puts right in front of their handlers' sections,
; so that nothing reads them as instructions.
        section .driver_block progbits alloc noexec write align=1
talvorin_driver_block:
        dw 1, 0x3F8, standard_video, 0, 0, 0xABCD, 0xFEDC, 0

        section .serial_entry progbits alloc exec nowrite align=1
talvorin_serial_entry:
        mov word [cs:routine], talvorin_serial_interrupt
        jmp common_entry

        section .mouse_signature progbits alloc noexec write align=1
talvorin_mouse_signature:
        dw 0xABCD, 0xDCBA

        section .mouse_entry progbits alloc exec nowrite align=1
talvorin_mouse_entry:
        mov word [cs:routine], talvorin_mouse_services
        jmp common_entry

        section .text

talvorin_timer_entry:
        pushf
        call far [cs:talvorin_earlier_timer]
        mov word [cs:routine], talvorin_timer_tick
        jmp common_entry

talvorin_keyboard_entry:
        pushf
        call far [cs:talvorin_earlier_keyboard]
        mov word [cs:routine], talvorin_keyboard_interrupt

; Switches to the driver's stack unless already on it, saves every register
; there, reaches the driver's segment, calls the routine with the frame and
; returns from the interrupt with everything as it was but what the routine
; changed in the frame.
common_entry:
        mov [cs:caller_ss], ss
        mov [cs:caller_esp], esp
        mov [cs:scratch], ax
        mov ax, cs
        cmp ax, [cs:caller_ss]
        je .on_own_stack
        mov ss, ax
        movzx esp, word [cs:stack_free]
.on_own_stack:
        mov ax, [cs:scratch]
        push dword [cs:caller_esp]
        push word [cs:caller_ss]
        push ds
        push es
        push fs
        push gs
        pushad
        mov ax, cs
        mov ds, ax
        mov es, ax
        cld
        movzx eax, word [routine]
        push esp                        ; the frame
        call eax
        add esp, 4
        popad
        pop gs
        pop fs
        pop es
        pop ds
        pop word [cs:caller_ss]
        pop dword [cs:caller_esp]
        mov ss, [cs:caller_ss]
        mov esp, [cs:caller_esp]
        iret

; void talvorin_call_earlier_mouse(talvorin::mouse_registers* block): AX, BX,
; CX and DX in and out of the interrupt 33h driver that was there before. An
; entry of ours nested in the call starts its stack below this call's.
talvorin_call_earlier_mouse:
        push ebx
        push esi
        push word [stack_free]
        mov [stack_free], sp
        sub word [stack_free], 16
        mov esi, [esp+14]
        mov ax, [esi]
        mov bx, [esi+2]
        mov cx, [esi+4]
        mov dx, [esi+6]
        pushf
        call far [cs:talvorin_earlier_mouse]
        mov [esi], ax
        mov [esi+2], bx
        mov [esi+4], cx
        mov [esi+6], dx
        pop word [stack_free]
        pop esi
        pop ebx
        o32 ret

        section .data
        align 4
talvorin_earlier_timer:         dd 0
talvorin_earlier_keyboard:      dd 0
talvorin_earlier_mouse:         dd 0
caller_esp:                     dd 0
caller_ss:                      dw 0
scratch:                        dw 0
routine:                        dw 0
stack_free:                     dw stack_top
; The standard video descriptor: the loader reads the bytes per menu cell at
; offset 4.
standard_video:                 dw 0, 0, 2

talvorin_stack_size:            dw STACK_SIZE

        section .bss
        alignb 4
talvorin_stack_bottom:
        resb STACK_SIZE
stack_top:

; The start of every DOS program that the DOS toolchain links: it checks the
; processor, reaches the data segment, clears the uninitialised data, fills the
; stack with a pattern (so that its deepest use can be measured), copies the
; command tail out of the program segment prefix, runs the static
; constructors and main, and ends the program with main's result as its
; errorlevel.
;
; DOS starts an EXE with SS:SP from its header (SS is the data segment, SP its
; stack top) and DS = ES = the program segment prefix. Assembled with
; -DFORCE_OLD_PROCESSOR it takes the path of an 8086 to 286 on any processor,
; so that tests can see that path under an emulator of a later one.

        bits 16
        cpu 8086

        global dos_start
        global dos_data_segment
        global dos_psp_segment
        global dos_command_tail
        global dos_stack_bottom
        extern main
        extern dos_end_program
        extern __bss_start, __bss_end, __init_array_start, __init_array_end
        extern __heap_end, __stack_top

; The byte that fills the unused stack.
STACK_PATTERN equ 0xA5

        section .text.dos_start progbits alloc exec nowrite align=16

dos_start:
        mov ax, ss
        mov ds, ax
%ifdef FORCE_OLD_PROCESSOR
        jmp old_processor
%endif
        ; FLAGS bits 12 to 15 cannot be cleared on an 8086, 8088 or 186, and
        ; cannot be set in real mode on a 286.
        pushf
        pop bx
        mov ax, bx
        and ax, 0x0FFF
        push ax
        popf
        pushf
        pop ax
        and ax, 0xF000
        cmp ax, 0xF000
        je old_processor
        mov ax, bx
        or ax, 0xF000
        push ax
        popf
        pushf
        pop ax
        push bx
        popf
        test ax, 0xF000
        jz old_processor
        jmp processor_ok

old_processor:
        mov dx, old_processor_message
        mov ah, 0x09
        int 0x21
        mov ax, 0x4C01
        int 0x21

        cpu 386
processor_ok:
        cld
        mov [cs:dos_data_segment], ds
        mov bx, es                      ; the program segment prefix
        mov ax, ds
        mov es, ax
        movzx esp, sp

        mov di, __bss_start
        mov cx, __bss_end
        sub cx, di
        xor al, al
        rep stosb

        mov [dos_psp_segment], bx
        push ds
        mov ds, bx
        mov si, 0x80
        mov di, dos_command_tail
        mov cx, 128
        rep movsb
        pop ds

        ; Nothing is on the stack yet: all of it below the top gets the pattern.
        mov di, __heap_end
        mov [dos_stack_bottom], di
        mov cx, sp
        sub cx, di
        mov al, STACK_PATTERN
        rep stosb

        mov esi, __init_array_start
.next_constructor:
        cmp esi, __init_array_end
        jae .constructed
        mov eax, [esi]
        call eax
        add esi, 4
        jmp .next_constructor
.constructed:
        call dword main
        push eax
        call dword dos_end_program

; The data segment, for the interrupt entries, which find only CS set.
        align 2
dos_data_segment:
        dw 0

        section .rodata
old_processor_message:
        db "This program needs an 80386 or a later processor.", 13, 10, "$"

        section .bss
        alignb 4
dos_stack_bottom:
        resw 1
dos_psp_segment:
        resw 1
dos_command_tail:
        resb 128

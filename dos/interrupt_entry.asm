; Entries that an interrupt vector can point at, each calling a C++ routine
; (a function and the context it is given, set through dos_interrupt_routines)
; with every 32-bit register and every segment register saved, the program's
; data segment in DS and ES, the direction flag clear and a stack in the data
; segment: the one in use when the interrupt came from the program's own code,
; else a stack of the entries' own. The routine returns, and the entry returns
; from the interrupt with the interrupted flags.

        bits 16
        cpu 386
        section .text

        extern dos_data_segment
        global dos_interrupt_routines
        global dos_interrupt_entry_0
        global dos_interrupt_entry_1

ENTRY_STACK_SIZE equ 1024

%macro INTERRUPT_ENTRY 1
dos_interrupt_entry_%1:
        pushad
        push ds
        push es
        push fs
        push gs
        mov ax, [cs:dos_data_segment]
        mov ds, ax
        mov es, ax
        mov bx, ss
        mov edx, esp
        cmp ax, bx
        je %%on_own_stack
        ; SS and ESP change together: the processor takes no interrupt
        ; between a move to SS and the next instruction.
        mov ss, ax
        mov esp, entry_stack_top
%%on_own_stack:
        push bx
        push edx
        cld
        push dword [dos_interrupt_routines + 8*%1 + 4]
        mov eax, [dos_interrupt_routines + 8*%1]
        test eax, eax
        jz %%no_routine
        call eax
%%no_routine:
        add esp, 4
        pop edx
        pop bx
        mov ss, bx
        mov esp, edx
        pop gs
        pop fs
        pop es
        pop ds
        popad
        iret
%endmacro

        INTERRUPT_ENTRY 0
        INTERRUPT_ENTRY 1

        section .bss
        alignb 4
; Two routines: for each, the function's address, then its context.
dos_interrupt_routines:
        resd 4
        alignb 16
        resb ENTRY_STACK_SIZE
entry_stack_top:

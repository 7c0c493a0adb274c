; Software interrupts called from C++ with a block of registers, and a copy
; from memory outside the data segment. The block (dos::registers) holds, in
; order: eax, ebx, ecx, edx, esi, edi (32 bits each), then ds, es and flags
; (16 bits each), on the way in and on the way out.

        bits 16
        cpu 386
        section .text


%macro SOFTWARE_INTERRUPT 1
        global dos_interrupt_%1
; void dos_interrupt_XX(dos::registers* block)
dos_interrupt_%1:
        push ebp
        push ebx
        push esi
        push edi
        push ds
        push es
        mov ebp, [esp+24]
        mov es, [ebp+26]
        mov ebx, [ebp+4]
        mov ecx, [ebp+8]
        mov edx, [ebp+12]
        mov esi, [ebp+16]
        mov edi, [ebp+20]
        mov ds, [ebp+24]
        mov eax, [ebp+0]
        int 0x%1
        pushf
        push ds
        push es
        ; Under the three words just pushed: es, ds, edi, esi, ebx, ebp, the
        ; return address and the block's address.
        mov ebp, [esp+30]
        mov [ebp+0], eax
        mov [ebp+4], ebx
        mov [ebp+8], ecx
        mov [ebp+12], edx
        mov [ebp+16], esi
        mov [ebp+20], edi
        pop word [ebp+26]
        pop word [ebp+24]
        pop word [ebp+28]
        pop es
        pop ds
        pop edi
        pop esi
        pop ebx
        pop ebp
        o32 ret
%endmacro

        SOFTWARE_INTERRUPT 16
        SOFTWARE_INTERRUPT 21
        SOFTWARE_INTERRUPT 23

        global dos_far_copy
; void dos_far_copy(void* destination, uint32_t segment, uint32_t offset, uint32_t count)
; The offsets wrap within their segments, as 16-bit string instructions do.
dos_far_copy:
        push esi
        push edi
        push ds
        mov edi, [esp+14]
        mov ax, [esp+18]
        mov esi, [esp+22]
        mov ecx, [esp+26]
        mov ds, ax
        rep movsb
        pop ds
        pop edi
        pop esi
        o32 ret

; The C library's memory and string functions that compiled code calls, for a
; small-model DOS program: every pointer is an offset in the data segment, and
; DS = ES there. The functions follow the i386 C calling convention with a
; 32-bit return address, as clang's 16-bit code calls them.

        bits 16
        cpu 386
        section .text

        global memcpy
        global memmove
        global memset
        global memcmp
        global memchr
        global strlen

; void* memcpy(void* destination, const void* source, size_t count)
memcpy:
        push esi
        push edi
        mov edi, [esp+12]
        mov esi, [esp+16]
        mov ecx, [esp+20]
        mov eax, edi
        a32 rep movsb
        pop edi
        pop esi
        o32 ret

; void* memmove(void* destination, const void* source, size_t count)
memmove:
        push esi
        push edi
        mov edi, [esp+12]
        mov esi, [esp+16]
        mov ecx, [esp+20]
        mov eax, edi
        cmp edi, esi
        jbe .forward
        lea edx, [esi+ecx]
        cmp edi, edx
        jae .forward
        ; The destination overlaps the end of the source: copy from the end.
        lea esi, [esi+ecx-1]
        lea edi, [edi+ecx-1]
        std
        a32 rep movsb
        cld
        jmp .done
.forward:
        a32 rep movsb
.done:
        pop edi
        pop esi
        o32 ret

; void* memset(void* destination, int value, size_t count)
memset:
        push edi
        mov edi, [esp+8]
        mov eax, [esp+12]
        mov ecx, [esp+16]
        mov edx, edi
        a32 rep stosb
        mov eax, edx
        pop edi
        o32 ret

; int memcmp(const void* first, const void* second, size_t count)
memcmp:
        push esi
        push edi
        mov esi, [esp+12]
        mov edi, [esp+16]
        mov ecx, [esp+20]
        xor eax, eax
        test ecx, ecx
        jz .done
        a32 repe cmpsb
        je .done
        movzx eax, byte [esi-1]
        movzx edx, byte [edi-1]
        sub eax, edx
.done:
        pop edi
        pop esi
        o32 ret

; void* memchr(const void* bytes, int value, size_t count)
memchr:
        push edi
        mov edi, [esp+8]
        mov eax, [esp+12]
        mov ecx, [esp+16]
        test ecx, ecx
        jz .absent
        a32 repne scasb
        jne .absent
        lea eax, [edi-1]
        pop edi
        o32 ret
.absent:
        xor eax, eax
        pop edi
        o32 ret

; size_t strlen(const char* text)
strlen:
        push edi
        mov edi, [esp+8]
        xor eax, eax
        mov ecx, -1
        a32 repne scasb
        not ecx
        lea eax, [ecx-1]
        pop edi
        o32 ret

; Instructions that no DOS program of ours may hold, for the test of the code
; check: a LOCK prefix, an instruction of the 486 and one of the coprocessor.

        bits 16
        cpu 486
        section .text
        global forbidden
forbidden:
        lock inc word [bx]
        xadd [bx], ax
        fld dword [bx]
        ret

; A stand-in for the resident mouse driver, for running menu programs under
; DOS in tests. It stays resident with just what a menu program's loader
; relies on: a driver block in front of a serial interrupt handler hooked on
; vector 0Ch (port 1, base 3F8h), the signature in front of an interrupt 33h
; handler whose function 53h hooks vector 0Ch again, video descriptors, and a
; menu segment holding an initial image (marker F1F1h and a version word).
;
;   STANDIN [/1 | /2 | /d] [/m:space] [/o:cell] [/v:version] [/u]
;       /1 /2 /d    the port switches of the real driver, which MOUSE.BAT passes;
;                   taken and ignored, as the stand-in always hooks port 1
;       /m:space    bytes of menu space, decimal (default 4096)
;       /o:cell     per-cell size of an optional video driver (default 0: none)
;       /v:version  version word of the initial image, decimal (default 515 = 0203h)
;       /u          leave vector 0Ch alone until function 53h is called
;   STANDIN /w
;       writes the menu segment of the resident stand-in (menu space bytes) to
;       MENUSEG.BIN; errorlevel 1 when no stand-in is resident.

        cpu     8086
        bits    16
        org     0x100

serial_vector           equ 0x0C
block_length            equ 0x10
block_signature         equ 0xA
block_menu_space        equ 0x8
block_menu_segment      equ 0xE
standard_cell_size      equ 2
default_menu_space      equ 4096
default_version         equ 0x0203

        jmp     install

; ---------------------------------------------------------------------------
; Resident part.

standard_video:         dw 0, 0, standard_cell_size, 0
optional_video:         dw 0, 0, 0, 0
old_int33:              dd 0

driver_block:
block_port_number:      dw 1
block_base_port:        dw 0x3F8
                        dw standard_video
block_optional_video:   dw 0
block_space:            dw default_menu_space
                        dw 0xABCD, 0xFEDC
block_menu_seg:         dw 0

; Takes whatever the UART raised and acknowledges it; the stand-in reads no
; mouse.
serial_handler:
        push    ax
        push    dx
        mov     dx, [cs:block_base_port]
        add     dx, 2                   ; interrupt identification
        in      al, dx
        add     dx, 3                   ; line status
        in      al, dx
        sub     dx, 5                   ; received data
        in      al, dx
        mov     al, 0x20
        out     0x20, al
        pop     dx
        pop     ax
        iret

                        dw 0xABCD, 0xDCBA
int33_handler:
        cmp     ax, 0x0053
        je      .reattach
        jmp     far [cs:old_int33]
.reattach:
        push    ds
        push    ax
        xor     ax, ax
        mov     ds, ax
        mov     word [serial_vector * 4], serial_handler
        mov     [serial_vector * 4 + 2], cs
        pop     ax
        pop     ds
        iret

; The installing code and its stack stay resident too: the menu area must
; start behind them, and keeping them costs a few hundred bytes.

menu_version:           dw default_version
unhooked:               db 0
dump_name:              db "MENUSEG.BIN", 0
usage_text:             db "usage: STANDIN [/m:space] [/o:cell] [/v:version] [/u] | /w", 13, 10, "$"
not_resident_text:      db "no stand-in driver is resident", 13, 10, "$"
write_failed_text:      db "cannot write MENUSEG.BIN", 13, 10, "$"
installed_text:         db "stand-in driver installed", 13, 10, "$"

install:
        mov     sp, stack_top
        cld
        call    parse_command_line
        jc      usage
        cmp     byte [dump_requested], 0
        jne     dump_menu_segment
        call    prepare_menu_segment
        call    hook_vectors
        mov     dx, installed_text
        mov     ah, 0x09
        int     0x21
        mov     dx, [block_space]
        add     dx, 15
        rcr     dx, 1                   ; keeps the carry of a space near 64 KB
        mov     cl, 3
        shr     dx, cl
        add     dx, menu_paragraph
        mov     ax, 0x3100
        int     0x21

usage:
        mov     dx, usage_text
fail:
        mov     ah, 0x09
        int     0x21
        mov     ax, 0x4C01
        int     0x21

; The initial image: zeros but for the marker and the version word.
prepare_menu_segment:
        mov     ax, cs
        add     ax, menu_paragraph
        mov     [block_menu_seg], ax
        push    es
        mov     es, ax
        xor     di, di
        mov     cx, [block_space]
        xor     al, al
        rep     stosb
        mov     word [es:0], 0xF1F1
        mov     ax, [menu_version]
        mov     [es:2], ax
        pop     es
        ret

hook_vectors:
        mov     ax, 0x3533
        int     0x21
        mov     [old_int33], bx
        mov     [old_int33 + 2], es
        mov     dx, int33_handler
        mov     ax, 0x2533
        int     0x21
        cmp     byte [unhooked], 0
        jne     .done
        mov     dx, serial_handler
        mov     ax, 0x2500 + serial_vector
        int     0x21
.done:
        ret

; Finds the resident stand-in behind vector 0Ch and writes its menu segment.
dump_menu_segment:
        xor     ax, ax
        mov     es, ax
        les     bx, [es:serial_vector * 4]
        sub     bx, block_length
        cmp     word [es:bx + block_signature], 0xABCD
        jne     .not_resident
        cmp     word [es:bx + block_signature + 2], 0xFEDC
        jne     .not_resident
        mov     si, [es:bx + block_menu_space]
        mov     di, [es:bx + block_menu_segment]
        mov     ah, 0x3C
        xor     cx, cx
        mov     dx, dump_name
        int     0x21
        jc      .write_failed
        mov     bx, ax
        mov     cx, si
        xor     dx, dx
        push    ds
        mov     ds, di
        mov     ah, 0x40
        int     0x21
        pop     ds
        jc      .write_failed
        cmp     ax, si
        jne     .write_failed
        mov     ah, 0x3E
        int     0x21
        mov     ax, 0x4C00
        int     0x21
.not_resident:
        mov     dx, not_resident_text
        jmp     fail
.write_failed:
        mov     dx, write_failed_text
        jmp     fail

dump_requested:         db 0

; Reads the switches from the command tail. Out: carry set on a bad switch.
parse_command_line:
        mov     si, 0x81
        mov     cl, [0x80]
        xor     ch, ch
        mov     di, si
        add     di, cx                  ; DI = end of the tail
.next:
        call    skip_blanks
        cmp     si, di
        jae     .done
        lodsb
        cmp     al, '/'
        jne     .bad
        cmp     si, di
        jae     .bad
        lodsb
        or      al, 0x20                ; lower case
        cmp     al, '1'                 ; the real driver's port switches: no port here
        je      .next
        cmp     al, '2'
        je      .next
        cmp     al, 'd'
        je      .next
        cmp     al, 'u'
        je      .unhooked
        cmp     al, 'w'
        je      .dump
        mov     bx, block_space
        cmp     al, 'm'
        je      .number
        mov     bx, optional_cell
        cmp     al, 'o'
        je      .number
        mov     bx, menu_version
        cmp     al, 'v'
        je      .number
.bad:
        stc
        ret
.unhooked:
        mov     byte [unhooked], 1
        jmp     .next
.dump:
        mov     byte [dump_requested], 1
        jmp     .next
.number:
        cmp     si, di
        jae     .bad
        lodsb
        cmp     al, ':'
        jne     .bad
        call    read_decimal
        jc      .bad
        mov     [bx], ax
        jmp     .next
.done:
        mov     ax, [optional_cell]
        mov     [optional_video + 4], ax
        test    ax, ax
        jz      .no_optional
        mov     word [block_optional_video], optional_video
.no_optional:
        clc
        ret

optional_cell:          dw 0

skip_blanks:
        cmp     si, di
        jae     .done
        cmp     byte [si], ' '
        jne     .done
        inc     si
        jmp     skip_blanks
.done:
        ret

; Reads decimal digits at SI (before DI) into AX. Carry set when there are
; none or the number passes 65535.
read_decimal:
        push    bx
        push    cx
        xor     ax, ax
        xor     cx, cx                  ; CX = digits read
        mov     bx, 10
.digit:
        cmp     si, di
        jae     .end
        mov     dl, [si]
        sub     dl, '0'
        cmp     dl, 9
        ja      .end
        inc     si
        inc     cx
        push    dx
        mul     bx
        pop     dx
        jc      .overflow
        add     al, dl
        adc     ah, 0
        jc      .overflow
        jmp     .digit
.end:
        cmp     cx, 1                   ; carry when no digit was read
        pop     cx
        pop     bx
        ret
.overflow:
        stc
        pop     cx
        pop     bx
        ret

        times   256 dw 0
stack_top:

        align   16
menu_area:
; Paragraphs from the program segment prefix to the menu area.
menu_paragraph          equ (menu_area - $$ + 0x100) / 16

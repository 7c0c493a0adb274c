; The loader that begins every menu program.
;
; DOS loads a menu program as a .COM program: this code at offset 0x100 of a
; segment, the menu image directly behind it at 0x670, CS = DS = ES = SS. The
; loader finds the resident mouse driver through the serial interrupt vectors,
; checks the image's version and the driver's menu space, keeps the serial
; port quiet while it copies the image into the driver's menu segment, starts
; the port again and prints the image's comment block.
;
; The program ends with errorlevel 0 when the image was installed and 1 when
; it was not, so that batch files can tell.
;
; The build passes PROGRAM_VERSION (for example -DPROGRAM_VERSION=1.0.0).

        cpu     8086
        bits    16
        org     0x100

%ifndef PROGRAM_VERSION
  %error "assemble with -DPROGRAM_VERSION=x.y.z"
%endif
%defstr version_text PROGRAM_VERSION

loader_length           equ 0x570
image                   equ 0x100 + loader_length

; Words of the menu image header.
image_version           equ 0x02
image_max_menu_cells    equ 0x26
image_total_size        equ 0x28
image_comment_offset    equ 0x2A

; The resident driver's block: the 16 bytes in front of its serial interrupt
; handler, in the handler's segment.
block_port_number       equ 0x0
block_base_port         equ 0x2
block_standard_video    equ 0x4
block_optional_video    equ 0x6
block_menu_space        equ 0x8
block_signature         equ 0xA
block_menu_segment      equ 0xE
block_length            equ 0x10
block_signature_first   equ 0xABCD
block_signature_second  equ 0xFEDC

; The driver's interrupt 33h handler is preceded by these two words.
int33_signature_first   equ 0xABCD
int33_signature_second  equ 0xDCBA
int33_reattach          equ 0x0053

; Video descriptor: bytes that the driver needs per screen cell of a menu.
video_cell_size         equ 4

; Port table entry.
port_base               equ 0
port_vector             equ 2
port_mask_bit           equ 4
port_entry_length       equ 13

; 8250 UART registers and the 8259 mask register.
uart_interrupt_enable   equ 1
uart_modem_control      equ 4
uart_interrupts_off     equ 0x00
uart_receive_interrupts equ 0x05        ; received data and line status
uart_modem_on           equ 0x0B        ; DTR, RTS and OUT2 (the IRQ line)
pic_mask_port           equ 0x21

dos                     equ 0x21
dos_print               equ 0x09
dos_set_vector          equ 0x25
dos_exit                equ 0x4C

; ---------------------------------------------------------------------------

entry:
        cld
        call    install_image
        mov     ah, dos_exit            ; AL holds the errorlevel
        int     dos

driver_block_offset:    dw 0
driver_block_segment:   dw 0

; install_image: the whole run.
; Out: AL = 0 when the image was installed, 1 when it was not.
install_image:
        mov     dx, banner
        call    print_dollar_text
        call    find_driver
        mov     [driver_block_offset], ax
        mov     [driver_block_segment], dx
        test    dx, dx
        jnz     .found
        mov     dx, not_found_message
        jmp     .refuse
.found:
        les     bx, [driver_block_offset]
        mov     es, [es:bx + block_menu_segment]
        mov     ax, [es:image_version]
        cmp     ax, [image + image_version]
        je      .same_version
        mov     dx, version_message
        jmp     .refuse
.same_version:
        call    check_driver_space
        test    al, al
        jnz     .fits
        mov     dx, space_message
        jmp     .refuse
.fits:
        call    copy_image
        mov     al, 0
        ret
.refuse:
        call    print_dollar_text
        mov     al, 1
        ret

; check_driver_space: gathers the figures of the driver found and of the
; image and hands them to check_space.
; Out: AL = 1 when the image fits, 0 when not.
check_driver_space:
        push    es
        les     bx, [driver_block_offset]
        mov     si, [es:bx + block_standard_video]
        push    word [es:si + video_cell_size]
        mov     si, [es:bx + block_optional_video]
        xor     ax, ax
        test    si, si
        jz      .no_optional
        mov     ax, [es:si + video_cell_size]
.no_optional:
        push    ax
        push    word [image + image_max_menu_cells]
        push    word [image + image_total_size]
        push    word [es:bx + block_menu_space]
        call    check_space
        add     sp, 10
        pop     es
        ret

; copy_image: installs the image while the driver's serial port is quiet.
copy_image:
        les     bx, [driver_block_offset]
        mov     si, [es:bx + block_port_number]
        dec     si
        push    si
        call    quiet_port
        les     bx, [driver_block_offset]
        mov     es, [es:bx + block_menu_segment]
        mov     si, image
        xor     di, di
        mov     cx, [image + image_total_size]
        rep     movsb                   ; the save area takes in what follows
        pop     si
        mov     ax, [driver_block_offset]
        add     ax, block_length
        mov     dx, [driver_block_segment]
        call    restart_port
        les     bx, [driver_block_offset]
        push    ds
        mov     ds, [es:bx + block_menu_segment]
        mov     dx, [image_comment_offset]
        call    print_dollar_text
        pop     ds
        ret

; check_space(space, total, cells, optional, standard): prints the figures
; and compares the requirement with the menu space. Arguments are pushed
; from standard to space, all 16-bit unsigned. The optional-video figure is
; computed in 32 bits, so a requirement above 65535 is printed as it is and
; never fits.
; Out: AL = 1 when the image fits, 0 when not.
check_space:
        push    bp
        mov     bp, sp
        push    di
        push    si
.space          equ 4
.total          equ 6
.cells          equ 8
.optional       equ 10
.standard       equ 12
        xor     di, di                  ; DI:SI = required
        mov     si, [bp + .total]
        mov     dx, empty_line
        call    print_dollar_text
        cmp     word [bp + .optional], 0
        je      .standard_figure
        call    optional_requirement
        cmp     dx, di
        jb      .print_optional
        ja      .raise
        cmp     ax, si
        jbe     .print_optional
.raise:
        mov     di, dx
        mov     si, ax
.print_optional:
        call    print_decimal
        mov     dx, optional_video_line
        call    print_dollar_text
.standard_figure:
        mov     ax, [bp + .total]
        xor     dx, dx
        call    print_decimal
        mov     dx, standard_video_line
        call    print_dollar_text
        mov     ax, [bp + .space]
        xor     dx, dx
        call    print_decimal
        mov     dx, menu_space_line
        call    print_dollar_text
        test    di, di
        jnz     .too_small
        cmp     si, [bp + .space]
        ja      .too_small
        mov     al, 1
        jmp     .done
.too_small:
        mov     ax, si
        mov     dx, di
        call    print_decimal
        mov     dx, m_option_line
        call    print_dollar_text
        mov     al, 0
.done:
        pop     si
        pop     di
        pop     bp
        ret

; optional_requirement: total + (optional - standard) × cells in 32 bits, for
; check_space's frame. A driver whose optional video needs fewer bytes per
; cell lowers the figure, down to 0 at most.
; Out: DX:AX.
optional_requirement:
        mov     ax, [bp + check_space.optional]
        sub     ax, [bp + check_space.standard]
        jb      .smaller
        mul     word [bp + check_space.cells]
        add     ax, [bp + check_space.total]
        adc     dx, 0
        ret
.smaller:
        neg     ax
        mul     word [bp + check_space.cells]
        test    dx, dx
        jnz     .none_left
        mov     cx, [bp + check_space.total]
        sub     cx, ax
        jb      .none_left
        mov     ax, cx
        ret
.none_left:
        xor     ax, ax
        xor     dx, dx
        ret

; print_decimal: prints DX:AX, unsigned, with no sign, blanks or leading
; zeros, one digit at a time through the digit buffer.
print_decimal:
        push    bx
        push    cx
        push    si
        mov     bx, 10
        xor     cx, cx
.divide:
        mov     si, ax                  ; long division, high word first
        mov     ax, dx
        xor     dx, dx
        div     bx
        xchg    ax, si
        div     bx
        push    dx                      ; the remainder is the next digit
        inc     cx
        mov     dx, si
        mov     si, ax
        or      si, dx
        jnz     .divide
.print:
        pop     ax
        add     al, '0'
        mov     [digit_buffer], al
        mov     dx, digit_buffer
        call    print_dollar_text
        loop    .print
        pop     si
        pop     cx
        pop     bx
        ret

; restart_port: hands the port back to the driver's handler.
; In: SI = port index, DX:AX = the handler.
restart_port:
        push    ds
        call    port_entry              ; BX = entry
        cli
        mov     es, dx
        mov     di, ax
        mov     cx, [bx + port_base]
        mov     [es:di - block_length + block_base_port], cx
        push    ax
        mov     al, [bx + port_vector]
        mov     ah, dos_set_vector
        pop     dx
        push    es
        pop     ds
        int     dos                     ; DS:DX = handler
        pop     ds
        mov     dx, [bx + port_base]
        add     dx, uart_modem_control
        mov     al, uart_modem_on
        out     dx, al
        mov     dx, [bx + port_base]
        add     dx, uart_interrupt_enable
        mov     al, uart_receive_interrupts
        out     dx, al
        mov     ah, [bx + port_mask_bit]
        not     ah
        in      al, pic_mask_port
        and     al, ah
        out     pic_mask_port, al
        sti
        ret

; quiet_port: no interrupts from the port until restart_port.
; In: SI = port index.
quiet_port:
        call    port_entry
        cli
        mov     dx, [bx + port_base]
        add     dx, uart_interrupt_enable
        mov     al, uart_interrupts_off
        out     dx, al
        in      al, pic_mask_port
        or      al, [bx + port_mask_bit]
        out     pic_mask_port, al
        sti
        ret

; port_entry: In: SI = port index. Out: BX = its entry in the port table.
port_entry:
        push    ax
        push    dx
        mov     ax, port_entry_length
        mul     si
        add     ax, port_table
        mov     bx, ax
        pop     dx
        pop     ax
        ret

; find_driver: looks behind each port vector for the driver block; when none
; is there but interrupt 33h carries the driver's signature, asks the driver
; once to reattach (function 53h) and looks again.
; Out: DX:AX = the driver block, DX = 0 when not found.
find_driver:
        push    es
        push    si
        xor     bp, bp                  ; BP = 1 once the driver was asked
.search:
        mov     si, port_table
        mov     cx, [port_count]
.next_port:
        xor     bx, bx
        mov     es, bx
        mov     bx, [si + port_vector]
        shl     bx, 1
        shl     bx, 1
        les     bx, [es:bx]
        sub     bx, block_length
        cmp     word [es:bx + block_signature], block_signature_first
        jne     .not_here
        cmp     word [es:bx + block_signature + 2], block_signature_second
        je      .found
.not_here:
        add     si, port_entry_length
        loop    .next_port
        test    bp, bp
        jnz     .not_found
        inc     bp
        xor     bx, bx
        mov     es, bx
        les     bx, [es:0x33 * 4]
        cmp     word [es:bx - 4], int33_signature_first
        jne     .not_found
        cmp     word [es:bx - 2], int33_signature_second
        jne     .not_found
        push    bp
        push    ds
        mov     ax, int33_reattach
        int     0x33
        pop     ds
        pop     bp
        jmp     .search
.not_found:
        xor     ax, ax
        xor     dx, dx
        jmp     .done
.found:
        mov     ax, bx
        mov     dx, es
.done:
        pop     si
        pop     es
        ret

; print_dollar_text: In: DS:DX = a text that ends at "$".
print_dollar_text:
        push    ax
        mov     ah, dos_print
        int     dos
        pop     ax
        ret

; ---------------------------------------------------------------------------

banner:                 db "KVR menu loader ", version_text, 13, 10, "$"
not_found_message:      db 13, 10, "Unable to locate resident mouse driver.$"
version_message:        db 13, 10, 13, 10, "Unable to load menus: menu version does not"
                        db 13, 10, "match resident mouse driver version.", 13, 10, "$"
space_message:          db 13, 10, "Unable to load menus: menu size exceeds current"
                        db 13, 10, "resident mouse driver memory allocation.", 13, 10, "$"
empty_line:             db 13, 10, "$"
optional_video_line:    db " bytes required to use optional video driver", 13, 10, "$"
standard_video_line:    db " bytes required to use standard video driver", 13, 10, "$"
menu_space_line:        db " bytes of menu space available", 13, 10, "$"
m_option_line:          db " must be used with /m option", 13, 10, "$"
digit_buffer:           db "0$"

; The driver numbers its ports 1 to 3; entry n - 1 describes port n.
port_count:             dw 3
port_table:
        ;  base   vector  mask    unused  name    letter
        dw 0x3F8, 0x0C,   0x10,   0
        db "COM1", "1"
        dw 0x2F8, 0x0B,   0x08,   0
        db "COM2", "2"
        dw 0x2F8, 0x0C,   0x10,   0
        db "COMD", "D"

%if ($ - port_table) != 3 * port_entry_length
  %error "port table entries must be 13 bytes"
%endif
%if ($ - $$) > loader_length
  %error "the loader has outgrown its 0x570 bytes"
%endif
        times loader_length - ($ - $$) db 0

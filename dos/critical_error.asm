; The handler of DOS's critical errors (interrupt 24h) that a program sets with
; dos::fail_disk_errors(): it answers "fail" (3), which DOS 3 and later accept,
; so that the DOS function that met the disk error fails and the program takes
; its own way.

        bits 16
        cpu 386
        section .text

        global dos_fail_disk_error
dos_fail_disk_error:
        mov al, 3
        iret

; A stand-in for a program of the release disk that this project does not make
; (DOZEZOR.COM, PLAIN.COM), for trying out the release and the installer: run
; under DOS, it says that it is a stand-in and ends with errorlevel 0.

        cpu     8086
        bits    16
        org     0x100

        mov     dx, notice
        mov     ah, 0x09                ; display string
        int     0x21
        mov     ax, 0x4C00
        int     0x21

notice: db      "Demo stand-in: the real program is not part of this build.", 13, 10, "$"

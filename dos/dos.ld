/* A small-model DOS program: the code in one segment, reached through CS, and
   the data, the heap and the stack in another, reached through DS = SS = ES.
   Both segments start at address 0, so that every code address is a CS
   offset and every data address a DS offset, and the program needs no
   relocations. In the file the data follows the code at a paragraph boundary;
   the EXE writer turns that boundary into the stack segment of the header.

   Defined on the command line: __dos_stack_size, the bytes kept for the
   stack at the top of the data segment. */

ENTRY(dos_start)

SECTIONS
{
  .text 0 : {
    KEEP(*(.text.dos_start))
    *(.text .text.*)
  }
  __code_end = .;

  .data 0 : AT(ALIGN(__code_end, 16)) {
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }

  /* The heap takes what lies between the program's data and its stack. */
  __heap_start = __bss_end;
  __stack_top = 0xFFF0;
  __heap_end = __stack_top - __dos_stack_size;

  /DISCARD/ : {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
    *(.fini_array .fini_array.*) *(.ctors .dtors)
  }
}

ASSERT(__code_end <= 0x10000, "the code does not fit in one 64 KB segment")
ASSERT(__heap_end >= __heap_start + 1024, "the data and the stack leave no room for a heap")

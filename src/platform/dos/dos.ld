/* The small model: code in its own segment from offset 0, and one segment
   for initialised data, .bss and the stack (DS = ES = SS), the stack growing
   down from its top. The build packs the two into an MZ program. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

/* Room kept between the end of .bss and the top of the data segment. */
__stack_reserve = 0x4000;
__stack_top = 0xFFFC;

SECTIONS
{
  .text 0 : AT(0)
  {
    KEEP(*(.text.start))
    *(.text .text.*)
  }

  .data 0 : AT(ALIGN(SIZEOF(.text), 16))
  {
    /* Offset 0 is the null pointer: no object may live there. */
    LONG(0) LONG(0) LONG(0) LONG(0)
    *(.rodata .rodata.*)
    *(.data .data.* .data.rel.ro .data.rel.ro.*)
    . = ALIGN(16);
  }

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }

  /* Nothing runs static constructors here: the code must have none. */
  .init_array (NOLOAD) : { KEEP(*(.init_array .init_array.* .ctors .ctors.*)) }

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array*) *(.dtors*) }
}

ASSERT(_start == 0, "the entry must be the first byte of the code")
ASSERT(SIZEOF(.init_array) == 0, "static constructors found: the DOS build does not run them")
ASSERT(SIZEOF(.text) <= 0x10000, "code outgrows its 64 KB segment")
ASSERT(__bss_end + __stack_reserve <= __stack_top, "data, .bss and the stack outgrow their 64 KB segment")

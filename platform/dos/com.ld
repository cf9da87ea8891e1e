/* A .com image starts at PSP:0100h, so a file offset is address - 0x100.
   A program may put a fixed head in .text.comhead ahead of the startup
   code (the initializer keeps its patched word there). */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

PspCommandTail = 0x80;

/* A program with a patched word defines IoBaseWord and gives its file
   offset from the patch table's definition, BASE_WORD. Others get a
   stand-in that passes the check. */
PROVIDE(BASE_WORD = 0);
PROVIDE(IoBaseWord = 0x100 + BASE_WORD);

SECTIONS
{
  .text 0x100 : {
    KEEP(*(.text.comhead))
    KEEP(*(.text.crt0))
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
  }
  ASSERT(IoBaseWord == 0x100 + BASE_WORD,
         "the I/O base word is not at its patch-table offset")

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  __bss_words = (__bss_end - __bss_start) / 2;
  /* This is written before it is read, so the start leaves it as DOS hands
     it over: it holds the way to level 0's tables, which real mode never
     needs. */
  .noinit (NOLOAD) : {
    *(.noinit .noinit.*)
    __noinit_end = .;
  }
  ASSERT(__noinit_end <= 0xF000, "program does not leave room for its stack")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) }
}

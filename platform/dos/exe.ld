/* This links a tiny-model MZ .exe: a 32-byte header, no relocations, and a
   load module that DOS places right after the PSP with CS = SS = PSP (the
   header's 0xFFF0) and IP = 0x100, as in a .com. The header lies at
   0xE0..0xFF so that the file offset of an address is address - 0xE0.

   A program whose control-port words are patched gives their file offsets
   from the patch table's definition, OUT_PORT_WORD and IN_PORT_WORD; the
   linker then places .portcode so that the words land there. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

PspCommandTail = 0x80;
PspEnvironment = 0x2C;
PROVIDE(OUT_PORT_WORD = 0);
/* A program with a size cap gives it in bytes of the file. */
PROVIDE(MAX_FILE_BYTES = 0x10000);
PROVIDE(IN_PORT_WORD = 0);
/* A program without port routines still passes the check below. */
PROVIDE(OutControlPortWord = 0);
PROVIDE(InControlPortWord = 0);

SECTIONS
{
  . = 0xE0;
  .header : {
    SHORT(0x5A4D)                                   /* "MZ" */
    SHORT((__image_end - 0xE0) % 512)               /* bytes in last page */
    SHORT((__image_end - 0xE0 + 511) / 512)         /* pages */
    SHORT(0)                                        /* relocations */
    SHORT(2)                                        /* header paragraphs */
    SHORT((0x10000 - __image_end + 15) / 16)        /* minimum extra */
    SHORT(0xFFFF)                                   /* maximum extra */
    SHORT(0xFFF0)                                   /* SS: the PSP */
    SHORT(0xFFFE)                                   /* SP */
    SHORT(0)                                        /* checksum */
    SHORT(0x0100)                                   /* IP */
    SHORT(0xFFF0)                                   /* CS: the PSP */
    SHORT(0x1C)                                     /* relocation table */
    SHORT(0)                                        /* overlay */
    LONG(0)
  }
  ASSERT(. == 0x100, "MZ header must be 32 bytes")

  .text.head 0x100 : {
    KEEP(*(.text.crt0))
    /* The DOS layer's routines go ahead of the port routines; the link
       fails when they outgrow the room up to the fixed address. The way
       to level 0, with the mode it starts from, is too large for it. */
    EXCLUDE_FILE(*level0.S.obj *mode.S.obj)
        */platform/dos/*.obj(.text .text.*)
  }
  .portcode (OUT_PORT_WORD != 0 ? OUT_PORT_WORD + 0xE0 - 1 : .) : {
    KEEP(*(.portcode))
  }
  .text : {
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
    __image_end = .;
  }
  ASSERT(__image_end - 0xE0 <= MAX_FILE_BYTES, "program outgrows its size cap")
  ASSERT(OUT_PORT_WORD == 0 ||
         (OutControlPortWord == OUT_PORT_WORD + 0xE0 &&
          InControlPortWord == IN_PORT_WORD + 0xE0),
         "control-port words are not at their patch-table offsets")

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

/* zarmowin.exe is a PE image for Windows 95 and later. A section's file
   offset is the size of the headers plus the file-aligned sizes of the
   sections before it, so .text, the first, starts right after the headers.
   It opens with zeros that push the control-port routines to where the
   patch table expects their port words: OUT_PORT_WORD and IN_PORT_WORD,
   file offsets from the patch table's definition. */
OUTPUT_FORMAT(pei-i386)

SECTIONS
{
  __text_file_offset = ALIGN(SIZEOF_HEADERS, __file_alignment__);
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ : {
    FILL(0)
    . = . + (OUT_PORT_WORD - 2 - __text_file_offset);
    KEEP(*(.portcode))
    *(.text .text.* .text$*)
    *(.rdata .rdata$* .rodata .rodata.*)
  }
  ASSERT(OutControlPortWord - ADDR(.text) + __text_file_offset == OUT_PORT_WORD &&
         InControlPortWord - ADDR(.text) + __text_file_offset == IN_PORT_WORD,
         "control-port words are not at their patch-table offsets")

  .data BLOCK(__section_alignment__) : {
    *(.data .data.* .data$*)
    *(.bss .bss.* COMMON)
  }

  /* There is no runtime to run constructors of static objects. */
  .ctors : { KEEP(*(.ctors .ctors.* .CRT$X*)) }
  ASSERT(SIZEOF(.ctors) == 0, "static objects must not need constructors")

  .idata BLOCK(__section_alignment__) : {
    KEEP(SORT(*)(.idata$2))
    KEEP(SORT(*)(.idata$3))
    LONG(0); LONG(0); LONG(0); LONG(0); LONG(0);
    KEEP(SORT(*)(.idata$4))
    __IAT_start__ = .;
    KEEP(SORT(*)(.idata$5))
    __IAT_end__ = .;
    KEEP(SORT(*)(.idata$6))
    KEEP(SORT(*)(.idata$7))
  }

  /DISCARD/ : {
    *(.rdata$zzz) *(.comment) *(.drectve) *(.note.GNU-stack)
    *(.eh_frame*) *(.debug*)
  }
}

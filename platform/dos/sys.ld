/* A .sys device driver is a flat image that DOS loads at offset 0 of a
   paragraph, the device header first. Variables live past the image, in
   memory that is the driver's own while INIT runs. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(DeviceHeader)

SECTIONS
{
  .text 0 : {
    KEEP(*(.text.devhead))
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
  }
  ASSERT(DeviceHeader == 0, "the device header is not at offset 0")

  .bss (NOLOAD) : {
    *(.bss .bss.* COMMON)
    *(.noinit .noinit.*)
  }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) }
}

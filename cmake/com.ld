/* Flat .COM image: everything in one segment from offset 100h, the entry
   first, uninitialised data after the image (cleared by the startup code),
   the stack at the top of the segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_RESERVE = 4096;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.*) }
    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    /DISCARD/ : {
        *(.eh_frame*) *(.comment) *(.note*) *(.got*) *(.plt*) *(.rel*)
        *(.fini_array*) *(.iplt) *(.igot*)
    }
}

ASSERT(SIZEOF(.init_array) == 0, "global constructors are not run: make the object constexpr")
ASSERT(__bss_end + STACK_RESERVE <= 0xFFFE, "program and data leave no room for the stack")

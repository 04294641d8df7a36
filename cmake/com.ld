/* Flat .COM image: everything in one segment from offset 100h, the entry
   first, uninitialised data after the image (cleared by the startup code),
   the stack at the top of the segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Room for the stack above the zeroed data: the deepest the programs go
   (about 150 bytes, the break path included) plus what the BIOS, DOS, a
   mouse driver and the interrupts that nest in them push on it. The
   startup refuses a memory block that cannot hold __memory_needed bytes
   from the PSP on. */
STACK_RESERVE = 512;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    /* Packed: real mode takes a word or a pointer at any address, and
       alignment here would only pad the file. */
    .data . : SUBALIGN(1) { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.*) }
    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    __bss_size = __bss_end - __bss_start;
    /* The DWARF of -g: no part of the image, there for objdump -l and
       bench/parts.js. */
    .debug_info 0 : { *(.debug_info) }
    .debug_abbrev 0 : { *(.debug_abbrev) }
    .debug_aranges 0 : { *(.debug_aranges) }
    .debug_line 0 : { *(.debug_line) }
    .debug_line_str 0 : { *(.debug_line_str) }
    .debug_loclists 0 : { *(.debug_loclists) }
    .debug_rnglists 0 : { *(.debug_rnglists) }
    .debug_str 0 : { *(.debug_str) }
    /DISCARD/ : {
        *(.eh_frame*) *(.comment) *(.note*) *(.got*) *(.plt*) *(.rel*)
        *(.fini_array*) *(.iplt) *(.igot*)
    }
}

ASSERT(SIZEOF(.init_array) == 0, "global constructors are not run: make the object constexpr")
__memory_needed = __bss_end + STACK_RESERVE;
ASSERT(__memory_needed <= 0xFFFE, "program and data leave no room for the stack")

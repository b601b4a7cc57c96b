/* SCREEN.COM: a .COM program, loaded at offset 100h of its PSP's segment. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

COM_ORIGIN = 0x100;
STACK_SIZE = 4096;

SECTIONS
{
    .text COM_ORIGIN : { KEEP(*(.text.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    . = ALIGN(16);
    . += STACK_SIZE;
    __stack_top = .;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) *(.llvm_addrsig) }
}

ASSERT(__stack_top < 0x10000, "SCREEN.COM does not fit its segment")

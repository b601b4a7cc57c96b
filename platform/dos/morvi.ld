/* MORVI.EXE: one 64 KiB segment holding code, data, BSS and stack (CS = DS = SS = ES), loaded
 * right after its 32-byte MZ header, which this script fills in. The file is the output of
 * objcopy -O binary, laid out by load address: header at 0, the segment's contents from 32 on. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

MZ_HEADER_SIZE = 32;
STACK_SIZE = 8192;
SEGMENT_LIMIT = 0x10000;

SECTIONS
{
    /* Not part of the segment: its addresses lie above it so that nothing overlaps. */
    .mz_header 0x100000 : AT(0) { KEEP(*(.mz_header)) }

    .text 0 : AT(MZ_HEADER_SIZE) {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    __load_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    . = ALIGN(16);
    . += STACK_SIZE;
    __stack_top = .;
    __program_end = .;

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) *(.llvm_addrsig) }
}

ASSERT(__stack_top < SEGMENT_LIMIT, "code, data, BSS and stack do not fit one 64 KiB segment")
ASSERT(SIZEOF(.mz_header) == MZ_HEADER_SIZE, "the MZ header must be 32 bytes")

/* MZ header fields; the file is the header plus the loaded part of the segment. */
__mz_file_size = MZ_HEADER_SIZE + __load_end;
__mz_last_page_bytes = __mz_file_size % 512;
__mz_pages = (__mz_file_size + 511) / 512;
__mz_header_paragraphs = MZ_HEADER_SIZE / 16;
__mz_min_alloc = (__program_end + 15) / 16 - (__load_end + 15) / 16;

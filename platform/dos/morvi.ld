/* MORVI.EXE: two segments, both from offset 0, loaded right after its 32-byte MZ header, which
 * this script fills in. CS holds the code alone; the data segment right after it holds the
 * read-only data, data, BSS and the stack (DS = SS = ES). clang -m16 has no far calls, so the
 * code stays one segment; each segment has a budget inside its 64 KiB limit, so a change that
 * eats the last room fails here with the budget's name, not on a user's machine. The file is the
 * output of objcopy -O binary, laid out by load address: header at 0, the code from 32 on, the
 * data from the paragraph after the code. The segments' addresses overlap by design, so the
 * link runs with --no-check-sections; the budgets below stand in for the overlap check. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

MZ_HEADER_SIZE = 32;
PARAGRAPH_SIZE = 16;
STACK_SIZE = 8192;
CODE_BUDGET = 56 * 1024;
DATA_BUDGET = 56 * 1024;

SECTIONS
{
    /* Not part of either segment: its addresses lie above them so that nothing overlaps. */
    .mz_header 0x100000 : AT(0) { KEEP(*(.mz_header)) }

    .text 0 : AT(MZ_HEADER_SIZE) {
        KEEP(*(.text.start))
        *(.text .text.*)
        . = ALIGN(PARAGRAPH_SIZE);
        __code_end = .;
    }

    .rodata 0 : AT(MZ_HEADER_SIZE + __code_end) { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    __data_load_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    . = ALIGN(PARAGRAPH_SIZE);
    __stack_bottom = .;
    . += STACK_SIZE;
    __stack_top = .;
    __data_end = .;

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) *(.llvm_addrsig) }
}

ASSERT(__code_end <= CODE_BUDGET, "code over its 56 KiB budget of the code segment")
ASSERT(__data_end <= DATA_BUDGET,
       "read-only data, data, BSS and stack over their 56 KiB budget of the data segment")
ASSERT(SIZEOF(.mz_header) == MZ_HEADER_SIZE, "the MZ header must be 32 bytes")

/* Where the data segment starts, in paragraphs from the load segment (the code segment). */
__code_paragraphs = ABSOLUTE(__code_end) / PARAGRAPH_SIZE;
__program_paragraphs =
    __code_paragraphs + (ABSOLUTE(__data_end) + PARAGRAPH_SIZE - 1) / PARAGRAPH_SIZE;

/* MZ header fields; the file is the header, the code and the loaded part of the data. */
__mz_file_size = MZ_HEADER_SIZE + ABSOLUTE(__code_end) + ABSOLUTE(__data_load_end);
__mz_last_page_bytes = __mz_file_size % 512;
__mz_pages = (__mz_file_size + 511) / 512;
__mz_header_paragraphs = MZ_HEADER_SIZE / PARAGRAPH_SIZE;
__mz_min_alloc = __program_paragraphs - (__mz_file_size - MZ_HEADER_SIZE + PARAGRAPH_SIZE - 1) / PARAGRAPH_SIZE;

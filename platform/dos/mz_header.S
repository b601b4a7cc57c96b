// The MZ header of MORVI.EXE: no relocations; CS:IP and SS:SP are relative to the load segment,
// where the code segment starts; the stack is the data segment's, right after the code. The
// linker script computes the sizes.
// References: The MS-DOS Encyclopedia, the EXE file header.
    .section .mz_header, "a"
    .code16

MZ_SIGNATURE = 0x5A4D
MZ_NO_RELOCATIONS = 0
MZ_MAX_ALLOC = 0xFFFF
MZ_RELOCATION_TABLE = 0x1C

    .word MZ_SIGNATURE
    .word __mz_last_page_bytes
    .word __mz_pages
    .word MZ_NO_RELOCATIONS
    .word __mz_header_paragraphs
    .word __mz_min_alloc
    .word MZ_MAX_ALLOC
    .word __code_paragraphs // SS: the data segment
    .word __stack_top       // SP
    .word 0                 // checksum, not used by DOS
    .word _start            // IP
    .word 0                 // CS
    .word MZ_RELOCATION_TABLE
    .word 0                 // overlay number
    .word 0, 0              // pads the header to two paragraphs

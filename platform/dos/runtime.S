// memset, memcpy and memmove, which the compiler may call for block moves. DS = ES, so the
// string instructions reach the program's data segment; 32-bit addressing takes ECX and EDI whole.
// Each clears the direction flag itself before its string instruction.
    .code16
    .text

    .globl memset
memset:
    pushl %edi
    movl 8(%esp), %edi
    movzbl 12(%esp), %eax
    movl 16(%esp), %ecx
    cld
    rep stosb %al, %es:(%edi)
    movl 8(%esp), %eax
    popl %edi
    retl

    .globl memcpy
memcpy:
    pushl %esi
    pushl %edi
    movl 12(%esp), %edi
    movl 16(%esp), %esi
    movl 20(%esp), %ecx
    cld
    rep movsb (%esi), %es:(%edi)
    movl 12(%esp), %eax
    popl %edi
    popl %esi
    retl

    // Copies backwards when the destination lies above an overlapping source.
    .globl memmove
memmove:
    pushl %esi
    pushl %edi
    movl 12(%esp), %edi
    movl 16(%esp), %esi
    movl 20(%esp), %ecx
    cmpl %esi, %edi
    jbe 1f
    leal -1(%esi,%ecx), %esi
    leal -1(%edi,%ecx), %edi
    std
    rep movsb (%esi), %es:(%edi)
    cld
    jmp 2f
1:
    cld
    rep movsb (%esi), %es:(%edi)
2:
    movl 12(%esp), %eax
    popl %edi
    popl %esi
    retl

# Compiler flags of the freestanding target builds, one list per target, shared by each target's
# toolchain and by the freestanding check, which compiles the core with every target named in
# MORVI_FREESTANDING_TARGETS: a target added here is checked without another line.
#   MORVI_DOS_TARGET_FLAGS   MORVI.EXE: 16-bit real-mode code for a 386 (clang -m16), no MMX or
#                            SSE state, no stack protector or PIC; its assembly takes them too
#   MORVI_UEFI_TARGET_FLAGS  MORVI.EFI: x86-64 code for an ELF shared object that gnu-efi's
#                            start-up code relocates and objcopy turns into a PE32+ application.
#                            Firmware interrupt handlers may run on our stack (no red zone); no
#                            SSE state is touched; UEFI calls use the Microsoft calling
#                            convention (EFIAPI).
set(MORVI_FREESTANDING_TARGETS DOS UEFI)
set(MORVI_DOS_TARGET_FLAGS
    -m16 -march=i386 -ffreestanding -fno-pic -fno-stack-protector -mno-mmx -mno-sse -mno-sse2)
set(MORVI_UEFI_TARGET_FLAGS
    --target=x86_64-unknown-linux-gnu -ffreestanding -fpic -fvisibility=hidden -fshort-wchar
    -mno-red-zone -mgeneral-regs-only -fno-stack-protector -fno-stack-check
    -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
    -DGNU_EFI_USE_MS_ABI)

# Compiler flags of the UEFI build, shared by the toolchain and the freestanding check: x86-64
# code for an ELF shared object that gnu-efi's start-up code relocates and objcopy turns into a
# PE32+ application. Firmware interrupt handlers may run on our stack (no red zone); no SSE
# state is touched; UEFI calls use the Microsoft calling convention (EFIAPI).
set(MORVI_UEFI_TARGET_FLAGS
    --target=x86_64-unknown-linux-gnu -ffreestanding -fpic -fvisibility=hidden -fshort-wchar
    -mno-red-zone -mgeneral-regs-only -fno-stack-protector -fno-stack-check
    -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
    -DGNU_EFI_USE_MS_ABI)

# x86-64 UEFI application: clang++ builds an ELF shared object against Debian's gnu-efi (its
# headers, start-up code and linker script), GNU ld links it, objcopy writes the PE32+ file.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

include(${CMAKE_CURRENT_LIST_DIR}/target-flags.cmake)

find_program(MORVI_UEFI_CXX NAMES clang++-14 clang++ REQUIRED)
find_program(MORVI_UEFI_OBJCOPY NAMES objcopy REQUIRED)
set(CMAKE_CXX_COMPILER ${MORVI_UEFI_CXX})

# The compiler checks cannot link a UEFI application.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Only the compiler's own headers besides gnu-efi's: the freestanding ones.
execute_process(COMMAND ${MORVI_UEFI_CXX} -print-resource-dir
                OUTPUT_VARIABLE MORVI_UEFI_RESOURCE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
list(JOIN MORVI_UEFI_TARGET_FLAGS " " MORVI_UEFI_FLAGS_TEXT)
set(CMAKE_CXX_FLAGS_INIT "${MORVI_UEFI_FLAGS_TEXT} -nostdinc -isystem ${MORVI_UEFI_RESOURCE_DIR}/include")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Optimisation of the UEFI build")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "--target=x86_64-unknown-linux-gnu -fuse-ld=bfd -nostdlib -shared -Wl,-Bsymbolic \
-Wl,-znocombreloc -Wl,--build-id=none -Wl,--no-undefined -Wno-unused-command-line-argument")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

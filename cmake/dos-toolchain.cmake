# Real-mode DOS target: clang++ -m16 code for a 386, freestanding, linked by ld.lld into two
# segments, code and data, each within its budget (see platform/dos/morvi.ld).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(MORVI_DOS_CXX NAMES clang++-14 clang++ REQUIRED)
find_program(MORVI_DOS_CC NAMES clang-14 clang REQUIRED)
find_program(MORVI_DOS_LLD NAMES ld.lld-14 ld.lld REQUIRED)
find_program(MORVI_DOS_OBJCOPY NAMES llvm-objcopy-14 llvm-objcopy REQUIRED)
find_program(MORVI_DOS_OBJDUMP NAMES llvm-objdump-14 llvm-objdump REQUIRED)

set(CMAKE_CXX_COMPILER ${MORVI_DOS_CXX})
set(CMAKE_ASM_COMPILER ${MORVI_DOS_CC})
set(CMAKE_CXX_COMPILER_TARGET i386-unknown-none-code16)
set(CMAKE_ASM_COMPILER_TARGET i386-unknown-none-code16)

# The compiler checks cannot link a DOS program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

include(${CMAKE_CURRENT_LIST_DIR}/target-flags.cmake)
list(JOIN MORVI_DOS_TARGET_FLAGS " " MORVI_DOS_FLAGS_TEXT)
# Only the compiler's own headers: the freestanding ones (stdint.h, stddef.h, stdarg.h).
execute_process(COMMAND ${MORVI_DOS_CXX} -print-resource-dir OUTPUT_VARIABLE MORVI_DOS_RESOURCE_DIR
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CMAKE_CXX_FLAGS_INIT "${MORVI_DOS_FLAGS_TEXT} -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fomit-frame-pointer -nostdinc -isystem ${MORVI_DOS_RESOURCE_DIR}/include")
set(CMAKE_ASM_FLAGS_INIT "${MORVI_DOS_FLAGS_TEXT}")
# -O2 with link-time optimisation leaves no call per byte on the transfer path (-Os keeps the
# handshake as calls); the cache entry keeps CMake from adding its own -O3.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Optimisation of the DOS build")
set(CMAKE_ASM_FLAGS_RELEASE "" CACHE STRING "Flags of the DOS build's assembly")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -static -Wno-unused-command-line-argument")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

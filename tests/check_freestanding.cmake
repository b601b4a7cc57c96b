# Compiles every core file with the flags of the DOS build and of the UEFI build, so a hosted
# header or a feature that needs a runtime shows up here first.
file(GLOB core_sources ${SOURCE_DIR}/driver/*.cpp ${SOURCE_DIR}/controller/*.cpp
     ${SOURCE_DIR}/platform/format.cpp ${SOURCE_DIR}/platform/console_rules.cpp)
find_program(CLANGXX NAMES clang++-14 clang++ REQUIRED)
include(${SOURCE_DIR}/cmake/uefi-flags.cmake)
# Only the compiler's own headers: the freestanding ones (stdint.h, stddef.h, stdarg.h).
execute_process(COMMAND ${CLANGXX} -print-resource-dir OUTPUT_VARIABLE resource_dir
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(common_flags -std=c++17 -nostdinc -isystem ${resource_dir}/include -Wall -Wextra -Werror
                 -I${SOURCE_DIR})
set(m16_flags -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic
              -fno-stack-protector -mno-mmx -mno-sse)
foreach(target m16 uefi)
  if(target STREQUAL "m16")
    set(target_flags ${m16_flags})
  else()
    set(target_flags ${MORVI_UEFI_TARGET_FLAGS})
  endif()
  foreach(source ${core_sources})
    execute_process(
      COMMAND ${CLANGXX} ${common_flags} ${target_flags} -c ${source} -o /dev/null
      RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${source} does not build freestanding for ${target}:\n${out}${err}")
    endif()
    message(STATUS "ok (${target}): ${source}")
  endforeach()
endforeach()

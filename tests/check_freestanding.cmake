# Compiles every core file with the flags of the DOS build, so a hosted header or a feature
# that needs a runtime shows up here first.
file(GLOB core_sources ${SOURCE_DIR}/driver/*.cpp ${SOURCE_DIR}/controller/*.cpp
     ${SOURCE_DIR}/platform/format.cpp ${SOURCE_DIR}/platform/console_rules.cpp)
find_program(CLANGXX NAMES clang++-14 clang++ REQUIRED)
# Only the compiler's own headers: the freestanding ones (stdint.h, stddef.h, stdarg.h).
execute_process(COMMAND ${CLANGXX} -print-resource-dir OUTPUT_VARIABLE resource_dir
                OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(source ${core_sources})
  execute_process(
    COMMAND ${CLANGXX} -std=c++17 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti
            -fno-pic -fno-stack-protector -mno-mmx -mno-sse -nostdinc -isystem ${resource_dir}/include -Wall -Wextra -Werror
            -I${SOURCE_DIR} -c ${source} -o /dev/null
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${source} does not build freestanding for -m16:\n${out}${err}")
  endif()
  message(STATUS "ok: ${source}")
endforeach()

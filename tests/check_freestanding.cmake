cmake_minimum_required(VERSION 3.25)
# Compiles every core file with the flags of each target build (cmake/target-flags.cmake), so a
# hosted header or a feature that needs a runtime shows up here first.
set(MORVI_ROOT ${SOURCE_DIR})
include(${SOURCE_DIR}/cmake/core-sources.cmake)
# A core file left off the one list would be missing from some build.
file(GLOB core_files ${SOURCE_DIR}/driver/*.cpp ${SOURCE_DIR}/controller/*.cpp
                     ${SOURCE_DIR}/job/*.cpp)
foreach(file ${core_files})
  if(NOT file IN_LIST MORVI_CORE_SOURCES)
    message(FATAL_ERROR "${file} is not in MORVI_CORE_SOURCES (cmake/core-sources.cmake)")
  endif()
endforeach()
set(core_sources ${MORVI_CORE_SOURCES} ${MORVI_FORMAT_SOURCES} ${MORVI_CONSOLE_RULES_SOURCES})
include(${SOURCE_DIR}/cmake/warnings.cmake)
find_program(CLANGXX NAMES clang++-14 clang++ REQUIRED)
include(${SOURCE_DIR}/cmake/target-flags.cmake)
# Only the compiler's own headers: the freestanding ones (stdint.h, stddef.h, stdarg.h).
execute_process(COMMAND ${CLANGXX} -print-resource-dir OUTPUT_VARIABLE resource_dir
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(common_flags -std=c++17 -fno-exceptions -fno-rtti -nostdinc -isystem ${resource_dir}/include
                 ${MORVI_WARNING_FLAGS} -I${SOURCE_DIR} -D${MORVI_VERSION_DEFINITION})
foreach(target ${MORVI_FREESTANDING_TARGETS})
  foreach(source ${core_sources})
    execute_process(
      COMMAND ${CLANGXX} ${common_flags} ${MORVI_${target}_TARGET_FLAGS} -c ${source} -o /dev/null
      RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${source} does not build freestanding for ${target}:\n${out}${err}")
    endif()
    message(STATUS "ok (${target}): ${source}")
  endforeach()
endforeach()

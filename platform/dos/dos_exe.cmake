# add_dos_exe(NAME OUTPUT file SOURCES ...): a DOS program made of the DOS backend (start-up code,
# MZ header, platform operations) and the given sources, which define morvi_main. Include from a
# project configured with cmake/dos-toolchain.cmake.
set(MORVI_DOS_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(MORVI_SOURCE_DIR ${MORVI_DOS_DIR}/../.. ABSOLUTE)
include(${MORVI_SOURCE_DIR}/cmake/warnings.cmake)

set(MORVI_DOS_BACKEND
    bios_video.cpp break_handlers.cpp buffers.cpp command_tail.cpp console.cpp dos_calls.cpp
    disk_names.cpp drive_letters.cpp extended_memory.cpp files.cpp interrupt_call.cpp
    keyboard_buffer.cpp pit_clock.cpp ports.cpp program_memory.cpp program_start.cpp smbios.cpp
    standard_output.cpp system_checks.cpp text_screen.cpp
    mz_header.S startup.S break_handlers.S interrupt_call.S runtime.S)
list(TRANSFORM MORVI_DOS_BACKEND PREPEND ${MORVI_DOS_DIR}/)
set(MORVI_DOS_LINKER_SCRIPT ${MORVI_DOS_DIR}/morvi.ld)

# The probe stays out of every program; it is only disassembled, once per project.
add_library(calling_convention_probe OBJECT ${MORVI_DOS_DIR}/calling_convention_probe.cpp)
set(MORVI_CALLING_CONVENTION_STAMP ${CMAKE_CURRENT_BINARY_DIR}/calling_convention.ok)
add_custom_command(
  OUTPUT ${MORVI_CALLING_CONVENTION_STAMP}
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${MORVI_DOS_OBJDUMP}
          -DOBJECT=$<TARGET_OBJECTS:calling_convention_probe>
          -DSTAMP=${MORVI_CALLING_CONVENTION_STAMP}
          -P ${MORVI_DOS_DIR}/check_calling_convention.cmake
  DEPENDS calling_convention_probe $<TARGET_OBJECTS:calling_convention_probe>
          ${MORVI_DOS_DIR}/check_calling_convention.cmake
  COMMENT "Checking the calling convention that startup.S assumes"
  VERBATIM)

function(add_dos_exe name)
  cmake_parse_arguments(PARSE_ARGV 1 EXE "" "OUTPUT" "SOURCES")
  # Link-time optimisation lets the per-byte buffer and port operations inline into the
  # callers' loops.
  add_executable(${name}_elf ${EXE_SOURCES} ${MORVI_DOS_BACKEND})
  target_include_directories(${name}_elf PRIVATE ${MORVI_SOURCE_DIR})
  target_compile_options(${name}_elf PRIVATE ${MORVI_WARNING_FLAGS} $<$<COMPILE_LANGUAGE:CXX>:-flto>)
  target_link_options(${name}_elf PRIVATE -flto -Wl,-T,${MORVI_DOS_LINKER_SCRIPT} -Wl,--no-check-sections
                      -Wl,--gc-sections -Wl,-Map,${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  set_target_properties(${name}_elf PROPERTIES LINK_DEPENDS ${MORVI_DOS_LINKER_SCRIPT}
                                               SUFFIX ".elf")
  set(listing_stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_listing.ok)
  add_custom_command(
    OUTPUT ${listing_stamp}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${MORVI_DOS_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${name}_elf>
            -DSTAMP=${listing_stamp} -P ${MORVI_DOS_DIR}/check_listing.cmake
    DEPENDS ${name}_elf ${MORVI_DOS_DIR}/check_listing.cmake
    COMMENT "Checking the int and string instructions"
    VERBATIM)
  add_custom_command(
    OUTPUT ${EXE_OUTPUT}
    COMMAND ${MORVI_DOS_OBJCOPY} -O binary $<TARGET_FILE:${name}_elf> ${EXE_OUTPUT}
    DEPENDS ${name}_elf ${MORVI_CALLING_CONVENTION_STAMP} ${listing_stamp}
    COMMENT "Writing ${EXE_OUTPUT}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${EXE_OUTPUT})
endfunction()

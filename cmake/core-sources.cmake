# The one list of the core's sources, used by every build that compiles them: the host build,
# MORVI.EXE, MORVI.EFI, the freestanding check and the fuzz build. Include it after setting
# MORVI_ROOT to the top of the tree. tests/check_freestanding.cmake fails when a .cpp file in
# driver/, controller/ or job/ is missing here, so a new file cannot be left out of one build.
#   MORVI_CORE_SOURCES           the tool's logic: driver/, controller/ and job/
#   MORVI_FORMAT_SOURCES         the formatting of console_write and stdout_print, every backend's
#   MORVI_CONSOLE_RULES_SOURCES  the console rules, for the backends that draw text themselves
#                                (DOS) and for the simulated screen
#   MORVI_NO_NETWORK_SOURCES     the network and machine-note operations of a backend that has
#                                neither (DOS)
set(MORVI_CORE_SOURCES
    controller/controller_state.cpp
    controller/ec_flash.cpp
    controller/handshake.cpp
    controller/kbc_drain.cpp
    controller/kbc_interrupts.cpp
    driver/backup_session.cpp
    driver/block_write.cpp
    driver/blocks.cpp
    driver/command_line.cpp
    driver/ec_session.cpp
    driver/failure_lines.cpp
    driver/final_pass.cpp
    driver/flash_copy.cpp
    driver/flash_makers.cpp
    driver/flash_sequence.cpp
    driver/identify_form.cpp
    driver/machine.cpp
    driver/image_file.cpp
    driver/image_sums.cpp
    driver/job_confirm.cpp
    driver/job_run.cpp
    driver/morvi_main.cpp
    driver/network_run.cpp
    driver/option_text.cpp
    driver/output_file.cpp
    driver/progress_screen.cpp
    driver/read_form.cpp
    driver/restore.cpp
    driver/run_drives.cpp
    driver/run_history.cpp
    driver/run_lines.cpp
    driver/run_record.cpp
    driver/verify_form.cpp
    job/crc32.cpp
    job/job_file.cpp
    job/sha256.cpp
    job/size_text.cpp
    job/smbios.cpp)
set(MORVI_FORMAT_SOURCES platform/format.cpp)
set(MORVI_CONSOLE_RULES_SOURCES platform/console_rules.cpp)
set(MORVI_NO_NETWORK_SOURCES platform/no_network.cpp)

foreach(list MORVI_CORE_SOURCES MORVI_FORMAT_SOURCES MORVI_CONSOLE_RULES_SOURCES
        MORVI_NO_NETWORK_SOURCES)
  list(TRANSFORM ${list} PREPEND ${MORVI_ROOT}/)
endforeach()

# The record of a run names the project's version, read here from the top CMakeLists.txt, so
# that the host build, MORVI.EXE and MORVI.EFI (each its own CMake project) carry the same one.
file(STRINGS ${MORVI_ROOT}/CMakeLists.txt MORVI_PROJECT_LINE REGEX "^project\\(morvi VERSION ")
string(REGEX REPLACE "^project\\(morvi VERSION ([0-9.]+).*" "\\1" MORVI_VERSION "${MORVI_PROJECT_LINE}")
if(NOT MORVI_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "no project version in ${MORVI_ROOT}/CMakeLists.txt")
endif()
set(MORVI_VERSION_DEFINITION "MORVI_VERSION=\"${MORVI_VERSION}\"")
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_source_files_properties(${MORVI_ROOT}/driver/run_record.cpp PROPERTIES
                              COMPILE_DEFINITIONS ${MORVI_VERSION_DEFINITION})
endif()

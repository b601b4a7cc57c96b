# Fails the build when an int instruction lies outside the routines that keep the 32-bit
# registers and FS and GS across it (interrupt_call.S) and the start-up code, which runs
# before any compiled code and after the last.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn --triple=i386-unknown-none-code16
                        ${PROGRAM}
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot disassemble ${PROGRAM}")
endif()
set(allowed _start video_interrupt dos_interrupt multiplex_interrupt)
string(REPLACE "\n" ";" lines "${listing}")
set(routine "")
set(found 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ <([^>]+)>:")
    set(routine ${CMAKE_MATCH_1})
  elseif(line MATCHES "\tint\t")
    math(EXPR found "${found} + 1")
    if(NOT routine IN_LIST allowed)
      message(FATAL_ERROR "an int instruction in ${routine}, outside interrupt_call.S:\n${line}")
    endif()
  endif()
endforeach()
if(found EQUAL 0)
  message(FATAL_ERROR "no int instruction found in ${PROGRAM}: the listing was not understood")
endif()
file(WRITE ${STAMP} "ok\n")

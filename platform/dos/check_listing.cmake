# Fails the build when the program's listing breaks what DOS and BIOS calls need:
# - an int instruction outside the routines that keep the 32-bit registers and FS and GS across
#   it (interrupt_call.S) and the start-up code, which runs before any compiled code and after
#   the last;
# - a string instruction that does not come right after the cld (or memmove's std) that sets
#   its direction, whatever the last call left in the flag.
# The listing is read with its blanks and tabs folded to one blank, so a change of columns in
# another llvm-objdump does not matter; written against llvm-objdump 14.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn --triple=i386-unknown-none-code16
                        ${PROGRAM}
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot disassemble ${PROGRAM}")
endif()
execute_process(COMMAND ${OBJDUMP} --version OUTPUT_VARIABLE version_text)
string(REGEX MATCH "LLVM version [0-9.]+" version "${version_text}")
set(known "this check reads llvm-objdump 14's listing; ${OBJDUMP} is ${version}")

set(allowed _start video_interrupt system_interrupt keyboard_interrupt dos_interrupt
            multiplex_interrupt)
set(string_instruction " ((rep|repe|repne|repz|repnz) )?(stos|movs|cmps|scas|lods|ins|outs)[bwl]?( |$)")
string(REGEX REPLACE "[ \t]+" " " listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(routine "")
set(previous "")
set(found 0)
set(instructions 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^ ?[0-9a-f]+ <([^>]+)>:")
    set(routine ${CMAKE_MATCH_1})
    continue()
  endif()
  if(NOT line MATCHES "^ ?[0-9a-f]+: ")
    continue()
  endif()
  math(EXPR instructions "${instructions} + 1")
  if(line MATCHES ": int( |$)")
    math(EXPR found "${found} + 1")
    if(NOT routine IN_LIST allowed)
      message(FATAL_ERROR "an int instruction in ${routine}, outside interrupt_call.S:\n${line}")
    endif()
  elseif(line MATCHES ":${string_instruction}" AND NOT previous MATCHES ": (cld|std) ?$")
    message(FATAL_ERROR "a string instruction in ${routine} without cld right before it:\n"
                        "${previous}\n${line}")
  endif()
  set(previous "${line}")
endforeach()
if(instructions EQUAL 0 OR found EQUAL 0)
  message(FATAL_ERROR "no int instruction found in ${PROGRAM}: the listing was not understood "
                      "(${known})")
endif()
file(WRITE ${STAMP} "ok\n")

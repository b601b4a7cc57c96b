# Fails the build unless calling_convention_probe(uint16_t, int) compiled to what startup.S and
# runtime.S assume: first slot at 4(%esp) above a 32-bit return address, second at 8(%esp),
# result in EAX, retl.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn --triple=i386-unknown-none-code16
                        ${OBJECT}
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot disassemble ${OBJECT}")
endif()
execute_process(COMMAND ${OBJDUMP} --version OUTPUT_VARIABLE version_text)
string(REGEX MATCH "LLVM version [0-9.]+" version "${version_text}")
# Blanks and tabs folded, offsets in decimal or hexadecimal: written against llvm-objdump 14.
string(REGEX REPLACE "[ \t]+" " " listing "${listing}")
set(expected "movzwl (0x)?4\\(%esp\\), ?%eax\n[^\n]*subl (0x)?8\\(%esp\\), ?%eax\n[^\n]*retl")
if(NOT listing MATCHES "${expected}")
  message(FATAL_ERROR "the compiler's calling convention is not the one startup.S assumes, or "
                      "the listing is not one this check reads (it knows llvm-objdump 14; "
                      "${OBJDUMP} is ${version}):\n${listing}")
endif()
file(WRITE ${STAMP} "ok\n")

# Remakes the screen pictures into WORK_DIR and compares them with the ones in DOCS_DIR.
foreach(var PICTURES_SCRIPT MORVI_SIM SCREEN_SVG DOCS_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_pictures.cmake needs -D${var}=...")
  endif()
endforeach()

set(REMAKE "cmake --build build --target pictures")

# A folder of this run's own, so that two runs of the suite side by side do not share one.
# (mktemp, not string(RANDOM): that one is seeded from the clock's second.)
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND mktemp -d ${WORK_DIR}/run.XXXXXX OUTPUT_VARIABLE WORK_DIR
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mktemp failed (${status})")
endif()
execute_process(COMMAND ${PICTURES_SCRIPT} ${MORVI_SIM} ${SCREEN_SVG} ${WORK_DIR}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pictures.sh failed (${status})")
endif()

file(GLOB made RELATIVE ${WORK_DIR} ${WORK_DIR}/*.svg)
file(GLOB committed RELATIVE ${DOCS_DIR} ${DOCS_DIR}/screen-*.svg)
list(SORT made)
list(SORT committed)
if(NOT made STREQUAL committed)
  message(FATAL_ERROR "pictures.sh makes [${made}], docs/ holds [${committed}]: run ${REMAKE}")
endif()

set(stale "")
foreach(picture IN LISTS made)
  file(READ ${WORK_DIR}/${picture} new)
  file(READ ${DOCS_DIR}/${picture} old)
  if(NOT new STREQUAL old)
    list(APPEND stale docs/${picture})
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "no longer what morvi-sim shows: ${stale}; run ${REMAKE}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

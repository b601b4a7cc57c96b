# Run by CPack after it made its zips and before it sums them: the stick's zip made once more
# with Info-ZIP's zip, without the extra fields (owner, access and inode change times) that
# CPack's zips carry, so the same image gives the same zip and the same sum. The entry's time is
# the image's own fixed time, taken as UTC.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-uefi-stick\\.zip$")
    continue()
  endif()
  file(REMOVE ${package})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
                          ${CPACK_MORVI_ZIP} -X -j -q -9 ${package} ${CPACK_MORVI_STICK_IMAGE}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "zip could not make ${package} (status ${status})")
  endif()
endforeach()

# The warnings of every build, the host's and each target's. -Werror is opt-in, so that a newer
# compiler's new warning does not stop a user's build; scripts/test.sh turns it on.
option(MORVI_WERROR "Treat compiler warnings as errors" OFF)
set(MORVI_WARNING_FLAGS -Wall -Wextra)
if(MORVI_WERROR)
  list(APPEND MORVI_WARNING_FLAGS -Werror)
endif()

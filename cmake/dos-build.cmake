# MORVI.EXE as part of the host build: platform/dos is its own CMake project, configured with the
# DOS toolchain, built on every build (its own dependency checks keep that cheap).
#   target  morvi_exe       depend on it to get MORVI.EXE built
#   path    MORVI_EXE_PATH  ${CMAKE_BINARY_DIR}/dos/MORVI.EXE, also the target's MORVI_EXE_PATH
#                           property, for directories configured before this file is included
include(ExternalProject)

set(MORVI_EXE_PATH ${CMAKE_BINARY_DIR}/dos/MORVI.EXE CACHE FILEPATH "MORVI.EXE of this build" FORCE)

ExternalProject_Add(morvi_exe
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/platform/dos
  BINARY_DIR ${CMAKE_BINARY_DIR}/dos
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/dos-toolchain.cmake
             -DCMAKE_BUILD_TYPE=Release
             -DMORVI_EXE_OUTPUT=${MORVI_EXE_PATH}
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS ${MORVI_EXE_PATH}
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD FALSE)
set_target_properties(morvi_exe PROPERTIES MORVI_EXE_PATH ${MORVI_EXE_PATH})

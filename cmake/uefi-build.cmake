# MORVI.EFI as part of the host build: platform/uefi is its own CMake project, configured with
# the UEFI toolchain, built on every build (its own dependency checks keep that cheap).
#   target  morvi_efi       depend on it to get MORVI.EFI built
#   path    MORVI_EFI_PATH  ${CMAKE_BINARY_DIR}/uefi/MORVI.EFI
include(ExternalProject)

set(MORVI_EFI_PATH ${CMAKE_BINARY_DIR}/uefi/MORVI.EFI CACHE FILEPATH "MORVI.EFI of this build" FORCE)

ExternalProject_Add(morvi_efi
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/platform/uefi
  BINARY_DIR ${CMAKE_BINARY_DIR}/uefi
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/uefi-toolchain.cmake
             -DCMAKE_BUILD_TYPE=Release
             -DMORVI_EFI_OUTPUT=${MORVI_EFI_PATH}
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS ${MORVI_EFI_PATH}
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD FALSE)

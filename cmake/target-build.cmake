# A program for another target (MORVI.EXE, MORVI.EFI, the DOS test programs) as part of the host
# build: its folder is a CMake project of its own, configured with the target's toolchain file,
# built on every build (its own dependency checks keep that cheap).
#
#   morvi_add_target_build(NAME target FOLDER dir TOOLCHAIN file BINARY_DIR dir
#                          [OUTPUT file PATH_VARIABLE var] [BYPRODUCTS files...]
#                          [CMAKE_ARGS -Dname=value...])
#
# With OUTPUT, the sub-build writes that file (it gets it as MORVI_OUTPUT), the cache variable
# named by PATH_VARIABLE holds its path, and so does the target property of that name, for
# folders configured before this one. The sub-build gets the host build's MORVI_WERROR.
include(ExternalProject)

function(morvi_add_target_build)
  cmake_parse_arguments(PARSE_ARGV 0 SUB "" "NAME;FOLDER;TOOLCHAIN;BINARY_DIR;OUTPUT;PATH_VARIABLE"
                        "BYPRODUCTS;CMAKE_ARGS")
  set(output_args)
  set(byproducts ${SUB_BYPRODUCTS})
  if(SUB_OUTPUT)
    set(${SUB_PATH_VARIABLE} ${SUB_OUTPUT} CACHE FILEPATH "${SUB_NAME}'s program in this build" FORCE)
    set(output_args -DMORVI_OUTPUT=${SUB_OUTPUT})
    list(APPEND byproducts ${SUB_OUTPUT})
  endif()
  ExternalProject_Add(${SUB_NAME}
    SOURCE_DIR ${SUB_FOLDER}
    BINARY_DIR ${SUB_BINARY_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${SUB_TOOLCHAIN}
               -DCMAKE_BUILD_TYPE=Release
               -DMORVI_WERROR=${MORVI_WERROR}
               ${output_args} ${SUB_CMAKE_ARGS}
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS ${byproducts}
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD FALSE)
  if(SUB_OUTPUT)
    set_target_properties(${SUB_NAME} PROPERTIES ${SUB_PATH_VARIABLE} ${SUB_OUTPUT})
  endif()
endfunction()

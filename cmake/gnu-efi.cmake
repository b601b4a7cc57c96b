# Debian's gnu-efi (package gnu-efi): headers, start-up code, linker script and library of
# MORVI.EFI. Found at configure time; each is a cache variable, so a gnu-efi elsewhere can be
# named with -DMORVI_GNU_EFI_...=PATH.
find_path(MORVI_GNU_EFI_INCLUDE_DIR efi.h PATHS /usr/include/efi /usr/local/include/efi
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH DOC "gnu-efi's headers (efi.h)")
find_path(MORVI_GNU_EFI_ARCH_INCLUDE_DIR efibind.h PATHS ${MORVI_GNU_EFI_INCLUDE_DIR}/x86_64
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH DOC "gnu-efi's x86-64 headers (efibind.h)")
foreach(item CRT0:crt0-efi-x86_64.o LINKER_SCRIPT:elf_x86_64_efi.lds LIBRARY:libgnuefi.a)
  string(REPLACE ":" ";" item ${item})
  list(GET item 0 name)
  list(GET item 1 file)
  find_file(MORVI_GNU_EFI_${name} ${file} PATHS /usr/lib /usr/lib64 /usr/local/lib
            /usr/lib/x86_64-linux-gnu NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
            DOC "gnu-efi's ${file}")
endforeach()

set(MORVI_GNU_EFI_MISSING)
foreach(name INCLUDE_DIR ARCH_INCLUDE_DIR CRT0 LINKER_SCRIPT LIBRARY)
  if(NOT MORVI_GNU_EFI_${name} OR NOT EXISTS "${MORVI_GNU_EFI_${name}}")
    list(APPEND MORVI_GNU_EFI_MISSING MORVI_GNU_EFI_${name})
  endif()
endforeach()
if(MORVI_GNU_EFI_MISSING)
  list(JOIN MORVI_GNU_EFI_MISSING ", " missing)
  message(FATAL_ERROR "MORVI.EFI needs gnu-efi, which was not found (${missing}). Install it "
                      "(Debian: apt-get install gnu-efi, or run scripts/install-deps.sh), name "
                      "its files with -D<variable>=PATH, or build without MORVI.EFI: "
                      "-DMORVI_BUILD_UEFI=OFF.")
endif()
set(MORVI_GNU_EFI_INCLUDE_DIRS ${MORVI_GNU_EFI_INCLUDE_DIR} ${MORVI_GNU_EFI_ARCH_INCLUDE_DIR})

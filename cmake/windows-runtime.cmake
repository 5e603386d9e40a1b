# SPDX-License-Identifier: MIT
# Windows (mingw-w64): the programs and DLLs need no DLL beyond the system's and
# our own, so the compiler's runtime (libstdc++, libgcc, winpthread and, for
# the Fortran module, libgfortran) is linked statically; every program and DLL
# lands in one folder, where Windows looks for the DLLs a program loads.
if(MINGW)
  add_link_options(-static)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endif()

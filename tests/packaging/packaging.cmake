# SPDX-License-Identifier: MIT
# Tests of the build as a packager and a user see it: the shared library's
# exported symbols, an install under a home prefix used through pkg-config, the
# minimal build with every optional part off, and the optional parts' options
# when a part is missing. Labelled "packaging" (the
# last two build and install, and are left out of the sanitizer runs).
set(packaging ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

# The test runs on the build machine, with the target's binutils.
if(WIN32 AND CMAKE_OBJDUMP)
  add_test(NAME packaging.exported_symbols
           COMMAND bash ${packaging}/exported-symbols-test.sh $<TARGET_FILE:zqxread> ${CMAKE_OBJDUMP})
elseif(NOT APPLE AND CMAKE_NM)
  add_test(NAME packaging.exported_symbols
           COMMAND ${packaging}/exported-symbols-test.sh $<TARGET_FILE:zqxread> ${CMAKE_NM})
endif()
if(TEST packaging.exported_symbols)
  set_tests_properties(packaging.exported_symbols PROPERTIES LABELS packaging)
endif()

find_program(ZQX_PKG_CONFIG pkg-config)
if(ZQX_PKG_CONFIG AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32 AND NOT ZQX_SANITIZE AND NOT ZQX_THREAD_SANITIZE)
  set(fortran_compiler "")
  if(ZQX_HAVE_FORTRAN)
    set(fortran_compiler ${CMAKE_Fortran_COMPILER})
  endif()
  add_test(NAME packaging.home_prefix_install
           COMMAND ${packaging}/home-prefix-install-test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
                   ${PROJECT_VERSION} ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} "${fortran_compiler}")
  # Installs of one build folder share its staging files: one at a time.
  set_tests_properties(packaging.home_prefix_install PROPERTIES LABELS packaging RESOURCE_LOCK install-of-the-build)

  add_test(NAME packaging.minimal_build
           COMMAND ${packaging}/minimal-build-test.sh ${PROJECT_SOURCE_DIR}
                   ${CMAKE_CURRENT_BINARY_DIR}/minimal-build ${CMAKE_GENERATOR} "${CMAKE_CXX_COMPILER_LAUNCHER}")
  set_tests_properties(packaging.minimal_build PROPERTIES LABELS packaging TIMEOUT 1800 RUN_SERIAL ON)

  add_test(NAME packaging.optional_parts
           COMMAND ${packaging}/optional-parts-test.sh ${PROJECT_SOURCE_DIR}
                   ${CMAKE_CURRENT_BINARY_DIR}/optional-parts ${CMAKE_GENERATOR})
  set_tests_properties(packaging.optional_parts PROPERTIES LABELS packaging TIMEOUT 600)
endif()

# SPDX-License-Identifier: MIT
# Windows (mingw-w64): the programs and DLLs need no DLL beyond the system's and
# our own, so the compiler's runtime (libstdc++, libgcc, winpthread and, for
# the Fortran module, libgfortran) is linked statically; every program and DLL
# lands in one folder, where Windows looks for the DLLs a program loads.
if(MINGW)
  add_link_options(-static)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

  # The threads library's archives carry a version resource of their own
  # ("POSIX WinThreads"), which the static link would put in every program
  # and DLL in place of ours: copies without it, found first by the linker
  # (every -L folder comes before the compiler's own).
  set(ZQX_WINDOWS_RUNTIME_DIR ${PROJECT_BINARY_DIR}/windows-runtime)
  file(MAKE_DIRECTORY ${ZQX_WINDOWS_RUNTIME_DIR})
  foreach(archive winpthread pthread)
    find_library(ZQX_${archive}_ARCHIVE NAMES lib${archive}.a)
    if(NOT ZQX_${archive}_ARCHIVE)
      continue()
    endif()
    set(copy ${ZQX_WINDOWS_RUNTIME_DIR}/lib${archive}.a)
    file(COPY_FILE ${ZQX_${archive}_ARCHIVE} ${copy}.new)
    execute_process(COMMAND ${CMAKE_AR} t ${copy}.new OUTPUT_VARIABLE members)
    if(members MATCHES "(^|\n)version\\.o\n")
      execute_process(COMMAND ${CMAKE_AR} d ${copy}.new version.o RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot take the version resource out of ${copy}.new")
      endif()
    endif()
    file(COPY_FILE ${copy}.new ${copy} ONLY_IF_DIFFERENT)
    file(REMOVE ${copy}.new)
  endforeach()
  add_link_options(-L${ZQX_WINDOWS_RUNTIME_DIR})

  enable_language(RC)
endif()

# A program's or DLL's version resource (the product, its version and what the
# file is) and, for a program, its application manifest (paths longer than
# 260 characters). Does nothing outside Windows.
function(zqx_windows_resources target description)
  if(NOT MINGW)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  set(ZQX_RC_NAME ${target})
  set(ZQX_RC_DESCRIPTION "${description}")
  if(type STREQUAL "EXECUTABLE")
    set(ZQX_RC_FILE_TYPE VFT_APP)
    set(ZQX_RC_FILE_NAME ${target}.exe)
  else()
    set(ZQX_RC_FILE_TYPE VFT_DLL)
    set(ZQX_RC_FILE_NAME lib${target}.dll)
  endif()
  set(ZQX_RC_MANIFEST "")
  set(manifest ${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest)
  if(type STREQUAL "EXECUTABLE")
    set(ZQX_RC_MANIFEST "// The application manifest.\n1 24 \"${manifest}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/version.rc.in ${rc} @ONLY)
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
  target_sources(${target} PRIVATE ${rc})
endfunction()

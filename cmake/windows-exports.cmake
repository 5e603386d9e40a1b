# SPDX-License-Identifier: MIT
# The DLL's export list (a .def file) made from the public headers: every
# function they mark ZQXREAD_EXPORT or ZQXREAD_API, that is the C interface and
# the legacy calls. With a .def file and no dllexport, the linker exports those
# names and nothing else, as the version script does for the ELF library.
function(zqx_write_def_file output)
  file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/include/zqxread/*.h ${CMAKE_CURRENT_SOURCE_DIR}/include/zqxread/*.h.in)
  set(names)
  foreach(header ${headers})
    file(READ ${header} text)
    string(REGEX MATCHALL "ZQXREAD_(EXPORT|API)[^;(){}]*[ *]([A-Za-z_][A-Za-z0-9_]*)\\(" marked "${text}")
    foreach(declaration ${marked})
      string(REGEX REPLACE ".*[ *]([A-Za-z_][A-Za-z0-9_]*)\\($" "\\1" name "${declaration}")
      # The C interface only: zqx_* and the legacy calls (CamelCase, no namespace).
      if(name MATCHES "^zqx_|^[A-Z][A-Za-z0-9]*$")
        list(APPEND names ${name})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  string(REPLACE ";" "\n  " lines "${names}")
  file(WRITE ${output}.new "EXPORTS\n  ${lines}\n")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${headers})
endfunction()

# SPDX-License-Identifier: MIT
# The DLL's export list (a .def file). The names and patterns to export are
# those of the version script that limits the ELF library (one list for both
# targets); its patterns (zqx_*) are matched against the functions the public
# headers (the arguments after the script) mark ZQXREAD_EXPORT. The objects carry no dllexport, so the linker
# exports the .def file's names and nothing else.
function(zqx_write_def_file output version_script)
  # The "global:" block of the version script: names and shell-style patterns.
  file(READ ${version_script} script)
  string(REGEX REPLACE "/\\*.*\\*/" "" script "${script}")
  string(REGEX MATCH "global:([^}]*)local:" global "${script}")
  string(REGEX MATCHALL "[A-Za-z0-9_*]+" patterns "${CMAKE_MATCH_1}")
  set(regexes)
  foreach(pattern ${patterns})
    string(REPLACE "*" "[A-Za-z0-9_]*" regex "${pattern}")
    list(APPEND regexes "^${regex}$")
  endforeach()
  if(NOT regexes)
    message(FATAL_ERROR "${version_script}: no global names found")
  endif()

  set(names)
  foreach(header ${ARGN})
    cmake_path(ABSOLUTE_PATH header)  # from the caller's source folder
    file(READ ${header} text)
    string(REGEX MATCHALL "ZQXREAD_EXPORT[^;(){}]*[ *]([A-Za-z_][A-Za-z0-9_]*)\\(" marked "${text}")
    foreach(declaration ${marked})
      string(REGEX REPLACE ".*[ *]([A-Za-z_][A-Za-z0-9_]*)\\($" "\\1" name "${declaration}")
      foreach(regex ${regexes})
        if(name MATCHES "${regex}")
          list(APPEND names ${name})
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
  # Every plain name of the script must be declared: a missing one is a typo.
  foreach(pattern ${patterns})
    if(NOT pattern MATCHES "\\*" AND NOT pattern IN_LIST names)
      message(FATAL_ERROR "${version_script}: ${pattern} is not declared ZQXREAD_EXPORT in the public headers")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  string(REPLACE ";" "\n  " lines "${names}")
  file(WRITE ${output}.new "EXPORTS\n  ${lines}\n")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${headers} ${version_script})
endfunction()

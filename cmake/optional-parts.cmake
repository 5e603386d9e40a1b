# SPDX-License-Identifier: MIT
# The optional parts (netCDF in zqx, the Fortran and Python modules, the
# batched reads through io_uring): each is AUTO (built when what it needs is
# found), ON (missing is an error) or OFF.
# Sets ZQX_HAVE_<PART> and collects one line per part for the summary.

set(ZQX_PART_SUMMARY "" CACHE INTERNAL "")

function(zqx_part_option part description)
  set(ZQX_WITH_${part} AUTO CACHE STRING "${description}: AUTO, ON or OFF")
  set_property(CACHE ZQX_WITH_${part} PROPERTY STRINGS AUTO ON OFF)
  string(TOUPPER "${ZQX_WITH_${part}}" mode)
  if(NOT mode MATCHES "^(AUTO|ON|OFF)$")
    message(FATAL_ERROR "ZQX_WITH_${part}=${ZQX_WITH_${part}}: use AUTO, ON or OFF")
  endif()
  set(ZQX_WITH_${part}_MODE ${mode} PARENT_SCOPE)
endfunction()

# Records whether a part is built; a part asked for with ON and not found
# stops the configure step.
function(zqx_part_result part found reason)
  if(found)
    set(ZQX_HAVE_${part} ON PARENT_SCOPE)
    set(line "${part}: built (${reason})")
  else()
    if(ZQX_WITH_${part}_MODE STREQUAL "ON")
      message(FATAL_ERROR "ZQX_WITH_${part}=ON but ${reason}")
    endif()
    set(ZQX_HAVE_${part} OFF PARENT_SCOPE)
    set(line "${part}: not built (${reason})")
  endif()
  set(ZQX_PART_SUMMARY "${ZQX_PART_SUMMARY};${line}" CACHE INTERNAL "")
endfunction()

zqx_part_option(NETCDF "netCDF export and import in zqx")
zqx_part_option(FORTRAN "The library's Fortran module")
zqx_part_option(PYTHON "The library's Python module")
zqx_part_option(URING "Batched reads through liburing")
option(ZQX_NETCDF_AT_RUN_TIME "Linux: zqx loads the netCDF library when a netCDF command runs, not at its start" ON)

# netCDF, through pkg-config; a cross build looks only at the target's .pc files.
if(CMAKE_CROSSCOMPILING AND NOT DEFINED ENV{PKG_CONFIG_LIBDIR})
  set(target_pc_dirs)
  foreach(root ${CMAKE_FIND_ROOT_PATH})
    list(APPEND target_pc_dirs ${root}/lib/pkgconfig)
  endforeach()
  if(CMAKE_LIBRARY_ARCHITECTURE)
    list(APPEND target_pc_dirs /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig)
  endif()
  string(REPLACE ";" ":" target_pc_dirs "${target_pc_dirs}")
  set(ENV{PKG_CONFIG_LIBDIR} "${target_pc_dirs}")
endif()
if(ZQX_WITH_NETCDF_MODE STREQUAL "OFF")
  zqx_part_result(NETCDF OFF "ZQX_WITH_NETCDF=OFF")
else()
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(NETCDF QUIET IMPORTED_TARGET GLOBAL netcdf)
  endif()
  # On Linux zqx loads the library when a netCDF command runs, so that it
  # starts and runs every other command where the library is not installed:
  # the name it loads is the shared library's SONAME.
  set(ZQX_NETCDF_SONAME "")
  if(NETCDF_FOUND AND UNIX AND NOT APPLE AND ZQX_NETCDF_AT_RUN_TIME)
    foreach(library ${NETCDF_LINK_LIBRARIES})
      if(library MATCHES "/libnetcdf\\.so$" AND CMAKE_OBJDUMP)
        execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dump ERROR_QUIET)
        if(dump MATCHES "SONAME +([^ \n]+)")
          set(ZQX_NETCDF_SONAME ${CMAKE_MATCH_1})
        endif()
      endif()
    endforeach()
  endif()
  if(NETCDF_FOUND AND ZQX_NETCDF_SONAME)
    zqx_part_result(NETCDF ON "netCDF ${NETCDF_VERSION}, ${ZQX_NETCDF_SONAME} loaded when a netCDF command runs")
  elseif(NETCDF_FOUND)
    zqx_part_result(NETCDF ON "netCDF ${NETCDF_VERSION}")
  elseif(NOT PkgConfig_FOUND)
    zqx_part_result(NETCDF OFF "pkg-config not found")
  else()
    zqx_part_result(NETCDF OFF "the netcdf library was not found by pkg-config")
  endif()
endif()

# Fortran: a compiler is all the module needs. The fuzz build is clang's, whose
# flags mean nothing to a Fortran compiler.
if(ZQX_WITH_FORTRAN_MODE STREQUAL "OFF")
  zqx_part_result(FORTRAN OFF "ZQX_WITH_FORTRAN=OFF")
elseif(ZQX_FUZZ)
  zqx_part_result(FORTRAN OFF "not in the fuzz build")
else()
  include(CheckLanguage)
  check_language(Fortran)
  if(CMAKE_Fortran_COMPILER)
    enable_language(Fortran)
    zqx_part_result(FORTRAN ON "${CMAKE_Fortran_COMPILER_ID} ${CMAKE_Fortran_COMPILER_VERSION}")
  else()
    zqx_part_result(FORTRAN OFF "no Fortran compiler found")
  endif()
endif()

# Python: the module is Python over the shared library (ctypes), so an
# interpreter is all it needs; Python3_EXECUTABLE chooses which. Its tests
# also need numpy there (ZQX_PYTHON_HAS_NUMPY).
set(ZQX_PYTHON_HAS_NUMPY OFF)
if(ZQX_WITH_PYTHON_MODE STREQUAL "OFF")
  zqx_part_result(PYTHON OFF "ZQX_WITH_PYTHON=OFF")
elseif(CMAKE_CROSSCOMPILING)
  # Installed for the target's own Python; this machine's interpreter cannot
  # load the target's library.
  zqx_part_result(PYTHON ON "installed for the target's Python, not tested in a cross build")
elseif(NOT Python3_Interpreter_FOUND)
  zqx_part_result(PYTHON OFF "no Python 3 interpreter found")
else()
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import numpy"
                  RESULT_VARIABLE numpy_status OUTPUT_QUIET ERROR_QUIET)
  if(numpy_status EQUAL 0)
    set(ZQX_PYTHON_HAS_NUMPY ON)
    zqx_part_result(PYTHON ON "${Python3_EXECUTABLE}, Python ${Python3_VERSION}")
  else()
    zqx_part_result(PYTHON ON "${Python3_EXECUTABLE}, Python ${Python3_VERSION}; its tests need numpy there, "
                              "Python3_EXECUTABLE chooses another interpreter")
  endif()
endif()

# io_uring: the batched reads link liburing, the static archive first so that
# the library and the programs need no liburing at run time (a release archive
# runs where it is not installed). Built or not, a kernel that refuses the
# queue gets positioned reads at run time.
if(ZQX_WITH_URING_MODE STREQUAL "OFF")
  zqx_part_result(URING OFF "ZQX_WITH_URING=OFF")
elseif(WIN32)
  zqx_part_result(URING OFF "Windows has no io_uring")
else()
  find_path(LIBURING_INCLUDE_DIR liburing.h)
  find_library(LIBURING_LIBRARY NAMES liburing.a uring)
  if(LIBURING_INCLUDE_DIR AND LIBURING_LIBRARY)
    zqx_part_result(URING ON "${LIBURING_LIBRARY}")
  else()
    zqx_part_result(URING OFF "liburing (Debian: liburing-dev) was not found")
  endif()
endif()

function(zqx_print_part_summary)
  message(STATUS "Optional parts:")
  foreach(line ${ZQX_PART_SUMMARY})
    message(STATUS "  ${line}")
  endforeach()
endfunction()

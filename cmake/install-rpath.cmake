# SPDX-License-Identifier: MIT
# Installed programs and libraries find libzqxread through a RUNPATH relative
# to their own place, but only when the library directory is not one the
# system's loader searches anyway: a Debian package gets no RUNPATH, an
# install under $HOME/.local or /opt runs without LD_LIBRARY_PATH.
set(ZQX_INSTALL_RUNPATH AUTO CACHE STRING "RUNPATH of installed programs: AUTO (only outside system prefixes), ON or OFF")
set_property(CACHE ZQX_INSTALL_RUNPATH PROPERTY STRINGS AUTO ON OFF)
set(ZQX_RELATIVE_RUNPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
if(ZQX_INSTALL_RUNPATH STREQUAL "AUTO")
  list(FIND CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" system_index)
  if(system_index EQUAL -1 AND NOT WIN32)
    set(CMAKE_INSTALL_RPATH "${ZQX_RELATIVE_RUNPATH}")
  endif()
elseif(ZQX_INSTALL_RUNPATH AND NOT WIN32)
  set(CMAKE_INSTALL_RPATH "${ZQX_RELATIVE_RUNPATH}")
endif()
# RUNPATH rather than RPATH, so LD_LIBRARY_PATH still wins when set.
if(CMAKE_INSTALL_RPATH AND NOT APPLE)
  add_link_options(LINKER:--enable-new-dtags)
endif()

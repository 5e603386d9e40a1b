# SPDX-License-Identifier: MIT
# Linux release archives carry the C++ and GCC runtimes inside the programs and
# libraries, so that they start on a system that has glibc alone (a distribution's
# own package links them as shared libraries, as it does everything else).
# Windows builds link them statically always (windows-runtime.cmake).
option(ZQX_STATIC_RUNTIME "Link libstdc++ and libgcc statically into the programs and libraries (Linux)" OFF)
if(ZQX_STATIC_RUNTIME AND NOT WIN32 AND NOT APPLE)
  add_link_options(-static-libgcc $<$<LINK_LANGUAGE:CXX>:-static-libstdc++>)
endif()

# SPDX-License-Identifier: MIT
# Tests of libzqxread as other programs use it: the C headers as C89, the
# examples of docs/library.md, the Python module with Debian's python3, and
# the Fortran module where gfortran is found.
set(ZQXREAD_INCLUDES ${PROJECT_SOURCE_DIR}/Utilities/ZQXREAD/include ${PROJECT_BINARY_DIR}/Utilities/ZQXREAD/include)

add_executable(c_headers_c89 ${CMAKE_CURRENT_SOURCE_DIR}/zqxread/c-headers-c89.c)
target_include_directories(c_headers_c89 PRIVATE ${ZQXREAD_INCLUDES})
set_target_properties(c_headers_c89 PROPERTIES C_STANDARD 90 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(c_headers_c89 PRIVATE -pedantic-errors -Wall -Wextra -Werror)
target_link_libraries(c_headers_c89 PRIVATE zqxread)
add_test(NAME zqxread.c_headers_c89 COMMAND c_headers_c89)

# The C headers also compile as C++17, whatever the C++ headers need.
add_library(c_headers_cxx17 OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/zqxread/c-headers-cxx17.cpp)
target_include_directories(c_headers_cxx17 PRIVATE ${ZQXREAD_INCLUDES})
set_target_properties(c_headers_cxx17 PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
target_compile_options(c_headers_cxx17 PRIVATE -pedantic-errors -Wall -Wextra -Werror)

# Programs built outside this build cannot load a sanitized library; the
# sanitizer run covers the library through the other tests.
set(ZQX_OUTSIDE_CLIENTS OFF)
# A cross build's library cannot be loaded or linked by this machine's tools either.
if(Python3_Interpreter_FOUND AND NOT ZQX_SANITIZE AND NOT ZQX_THREAD_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  set(ZQX_OUTSIDE_CLIENTS ON)
endif()
if(ZQX_OUTSIDE_CLIENTS AND ZQX_HAVE_PYTHON AND ZQX_PYTHON_HAS_NUMPY)
  add_test(NAME zqxread.python_module
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/zqxread/python_module_test.py)
  set(python_env "PYTHONPATH=${PROJECT_BINARY_DIR}/python")
  set(netcdf_args)
  if(ZQX_HAVE_NETCDF)
    set(netcdf_args --zqx $<TARGET_FILE:zqx>)
  endif()
  add_test(NAME zqxread.python_selection
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/zqxread/python_selection_test.py)
  add_test(NAME zqxread.python_engine
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/zqxread/python_engine_test.py ${netcdf_args})
  add_test(NAME zqxread.python_sharing
           COMMAND ${Python3_EXECUTABLE} -m unittest python_sharing_test.SharingTest
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/zqxread)
  # Two worker processes of a dask.distributed cluster: the slowest of these tests.
  add_test(NAME zqxread.python_cluster
           COMMAND ${Python3_EXECUTABLE} -m unittest python_sharing_test.ClusterTest
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/zqxread)
  add_test(NAME zqxread.python_file_changes
           COMMAND ${Python3_EXECUTABLE} -m unittest python_file_changes_test.FileChangesTest
                   python_file_changes_test.IdentityRuleTest
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/zqxread)
  add_test(NAME zqxread.python_file_changes_cluster
           COMMAND ${Python3_EXECUTABLE} -m unittest python_file_changes_test.ClusterTest
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/zqxread)
  add_test(NAME zqxread.python_outputs
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/zqxread/python_outputs_test.py
                   $<TARGET_FILE:zqx2csv> ${PROJECT_SOURCE_DIR}/tests/acceptance/expected)
  set_tests_properties(zqxread.python_module zqxread.python_selection zqxread.python_engine zqxread.python_sharing
                       zqxread.python_cluster zqxread.python_file_changes zqxread.python_file_changes_cluster
                       zqxread.python_outputs PROPERTIES ENVIRONMENT "${python_env}")
endif()
if(ZQX_OUTSIDE_CLIENTS)
  set(doc ${PROJECT_SOURCE_DIR}/docs/library.md)
  set(doc_test ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/zqxread/doc_examples_test.py --doc ${doc})
  set(include_args)
  foreach(dir ${ZQXREAD_INCLUDES})
    list(APPEND include_args --include ${dir})
  endforeach()
  add_test(NAME zqxread.doc_example_c COMMAND ${doc_test} --language c --compiler ${CMAKE_C_COMPILER}
           ${include_args} --library $<TARGET_FILE:zqxread>)
  set(core_extra_args)
  foreach(library ${ZQXREAD_CORE_EXTRA_LIBRARIES})
    list(APPEND core_extra_args --library ${library})
  endforeach()
  add_test(NAME zqxread.doc_example_cpp COMMAND ${doc_test} --language cpp --compiler ${CMAKE_CXX_COMPILER}
           ${include_args} --library $<TARGET_FILE:zqxread_core> ${core_extra_args} --define ZQXREAD_STATIC)
  if(ZQX_HAVE_PYTHON AND ZQX_PYTHON_HAS_NUMPY)
    add_test(NAME zqxread.doc_example_python COMMAND ${doc_test} --language python
             --python-path ${PROJECT_BINARY_DIR}/python --acceptance ${PROJECT_SOURCE_DIR}/tests/acceptance/expected)
  endif()
  if(TARGET zqxread_fortran)
    add_test(NAME zqxread.doc_example_fortran COMMAND ${doc_test} --language fortran
             --compiler ${CMAKE_Fortran_COMPILER} --include ${PROJECT_BINARY_DIR}/Utilities/ZQXREAD/fortran-modules
             --library $<TARGET_FILE:zqxread_fortran> --library $<TARGET_FILE:zqxread>)
  endif()
endif()

if(TARGET zqxread_fortran)
  add_executable(fortran_module_test ${CMAKE_CURRENT_SOURCE_DIR}/zqxread/fortran_module_test.f90)
  target_link_libraries(fortran_module_test PRIVATE zqxread_fortran)
  target_compile_options(fortran_module_test PRIVATE -std=f2008 -Wall -Werror)
  add_test(NAME zqxread.fortran_module
           COMMAND fortran_module_test ${CMAKE_CURRENT_BINARY_DIR}/fortran-module-test.zqx)
endif()

# The installed package as other programs find it (not under the sanitizers:
# outside programs cannot load a sanitized library).
find_program(ZQX_PKG_CONFIG pkg-config)
if(ZQX_OUTSIDE_CLIENTS AND ZQX_PKG_CONFIG)
  set(python_client "")
  if(ZQX_HAVE_PYTHON AND ZQX_PYTHON_HAS_NUMPY)
    set(python_client ${Python3_EXECUTABLE})
  endif()
  add_test(NAME zqxread.installed_package
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/zqxread/installed-package-test.sh ${PROJECT_BINARY_DIR}
                   ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} "${python_client}")
  set_tests_properties(zqxread.installed_package PROPERTIES LABELS packaging ENVIRONMENT "PYTHONPATH="
                       RESOURCE_LOCK install-of-the-build)
  if(ZQX_HAVE_PYTHON AND ZQX_PYTHON_HAS_NUMPY)
    # pip install of the package folder from a clean clone into a fresh venv.
    add_test(NAME zqxread.pip_install
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/zqxread/pip-install-test.sh ${PROJECT_SOURCE_DIR} ${Python3_EXECUTABLE})
    set_tests_properties(zqxread.pip_install PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "PYTHONPATH=" LABELS packaging)
  endif()
endif()

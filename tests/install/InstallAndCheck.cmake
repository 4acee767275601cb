# cmake -DBUILD_DIR=<build tree> -DPREFIX=<scratch prefix> -P InstallAndCheck.cmake
# Installs the build tree into a prefix emptied first, then checks the installed tree.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../packaging/CheckInstalledTree.cmake)

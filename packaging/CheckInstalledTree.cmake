# cmake -DPREFIX=<installed prefix> -P CheckInstalledTree.cmake
#
# Compares an installed tree with installed-files.txt: every listed file is there, nothing else is
# (no test program, test library, benchmark helper or settings file written by a program), the
# programs are executable and the menu entries name their programs and icons without absolute paths.
cmake_minimum_required(VERSION 3.25)

if(NOT PREFIX OR NOT IS_DIRECTORY "${PREFIX}")
  message(FATAL_ERROR "PREFIX must name an installed tree, got '${PREFIX}'")
endif()
file(REAL_PATH "${PREFIX}" PREFIX)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/installed-files.txt expected REGEX "^[^#]")
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)

set(faults "")
foreach(path ${expected})
  if(NOT path IN_LIST installed)
    string(APPEND faults "\n  missing: ${path}")
  endif()
endforeach()
foreach(path ${installed})
  if(NOT path IN_LIST expected)
    string(APPEND faults "\n  not expected: ${path}")
  endif()
endforeach()

foreach(path ${expected})
  if(path MATCHES "^bin/" AND EXISTS ${PREFIX}/${path})
    execute_process(COMMAND test -x ${PREFIX}/${path} RESULT_VARIABLE not_executable)
    if(not_executable)
      string(APPEND faults "\n  not executable: ${path}")
    endif()
  endif()
  if(path MATCHES "\\.desktop$" AND EXISTS ${PREFIX}/${path})
    file(STRINGS ${PREFIX}/${path} absolute REGEX "^(Exec|TryExec|Icon)=/")
    if(absolute)
      string(APPEND faults "\n  absolute path in ${path}: ${absolute}")
    endif()
    # The program and the icon that the entry names are the installed ones.
    file(STRINGS ${PREFIX}/${path} exec REGEX "^Exec=")
    file(STRINGS ${PREFIX}/${path} icon REGEX "^Icon=")
    string(REGEX REPLACE "^Exec=([^ ]*).*" "bin/\\1" exec "${exec}")
    string(REGEX REPLACE "^Icon=(.*)" "share/icons/hicolor/scalable/apps/\\1.svg" icon "${icon}")
    foreach(named ${exec} ${icon})
      if(NOT named IN_LIST expected)
        string(APPEND faults "\n  ${path} names ${named}, which is not installed")
      endif()
    endforeach()
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "Installed tree ${PREFIX} differs from installed-files.txt:${faults}")
endif()
list(LENGTH installed count)
message(STATUS "Installed tree ${PREFIX}: the ${count} expected files and nothing else")

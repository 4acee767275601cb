# One library per layer. Sources are picked up from the layer's folder so that adding a file
# needs no edit here; *_posix.cpp and *_win.cpp hold the two forms of a platform service.
function(velmora_layer_library target)
  cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE_DIRS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex ${ARG_EXCLUDE_DIRS})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  # A service with a *_qt.cpp form uses Qt Core where the build has it, the system's form elsewhere.
  set(qt_forms ${sources})
  list(FILTER qt_forms INCLUDE REGEX "_qt\\.cpp$")
  if(VELMORA_WITH_QT)
    foreach(qt_form ${qt_forms})
      string(REGEX REPLACE "_qt\\.cpp$" "_(win|posix)\\\\.cpp$" native_form "${qt_form}")
      list(FILTER sources EXCLUDE REGEX "${native_form}")
    endforeach()
  else()
    list(FILTER sources EXCLUDE REGEX "_qt\\.cpp$")
  endif()
  list(FILTER sources INCLUDE REGEX "\\.cpp$|\\.h$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    # A layer whose first sources have not been written yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  velmora_warnings(${target})
endfunction()

# Tests never read or write the settings of the user who runs them: a test that needs settings
# names its own folder, the others find none here.
# Nor do they keep a journal of their changes among the user's.
set(VELMORA_TEST_SETTINGS "VELMORA_CONFIG_DIR=set:${CMAKE_BINARY_DIR}/test-settings"
    "VELMORA_STATE_DIR=set:${CMAKE_BINARY_DIR}/test-state"
    "VELMORA_CACHE_DIR=set:${CMAKE_BINARY_DIR}/test-cache")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-settings)

# A GoogleTest executable from every *_test.cpp of the calling folder.
# POSIX_ONLY names the files that test what only POSIX systems have (permission bits, owners, mount
# tables, fork); Windows builds leave them out. QT_ONLY names those that need Qt Core (a chosen QLocale),
# left out of builds without Qt.
function(velmora_gtest target)
  cmake_parse_arguments(ARG "" "" "LINKS;POSIX_ONLY;QT_ONLY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(left_out)
  if(WIN32)
    list(APPEND left_out ${ARG_POSIX_ONLY})
  endif()
  if(NOT VELMORA_WITH_QT)
    list(APPEND left_out ${ARG_QT_ONLY})
  endif()
  foreach(file ${left_out})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(NOT sources MATCHES "_test\\.cpp")
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    VELMORA_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    VELMORA_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/samples"
    VELMORA_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  velmora_warnings(${target})
  # Under Wine the first start of a program can take long while the Wine prefix wakes up.
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS ${target} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       ENVIRONMENT_MODIFICATION "${VELMORA_TEST_SETTINGS}")
endfunction()

# A Qt Test program from <name>.cpp of the calling folder, run offscreen by ctest.
function(velmora_qtest name)
  cmake_parse_arguments(ARG "" "" "LINKS;SOURCES" ${ARGN})
  add_executable(${name} ${name}.cpp ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VELMORA_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  velmora_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       ENVIRONMENT_MODIFICATION "${VELMORA_TEST_SETTINGS}")
endfunction()

# Helpers shared by every folder's CMakeLists.

# Warnings are errors in our own code.
function(zenvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
  # GCC 12 takes std::string concatenation for overlapping copies when optimising (a known
  # false positive, GCC bug 105651); the release build would fail on it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# A library of the project: zenvo_library(NAME SOURCES... [DEPENDS libs...])
function(zenvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  zenvo_warnings(${name})
endfunction()

# An executable of the project, stamped with a four-part file version that
# platform::ReadFileVersion reads back: zenvo_executable(NAME [VERSION a.b.c.d] SOURCES... DEPENDS...)
function(zenvo_executable name)
  cmake_parse_arguments(ARG "" "VERSION" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION ${PROJECT_VERSION})
  endif()
  string(REPLACE "." ";" parts "${ARG_VERSION}")
  list(LENGTH parts n)
  while(n LESS 4)
    list(APPEND parts 0)
    math(EXPR n "${n} + 1")
  endwhile()
  list(GET parts 0 V0)
  list(GET parts 1 V1)
  list(GET parts 2 V2)
  list(GET parts 3 V3)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_version_stamp.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionStamp.cpp.in ${stamp} @ONLY)
  add_executable(${name} ${ARG_SOURCES} ${stamp})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  zenvo_warnings(${name})
endfunction()

# A GoogleTest program registered with ctest:
#   zenvo_test(NAME SOURCES... DEPENDS... [MAIN object-library])
# MAIN supplies main(); the default isolates the process and creates a plain application object.
function(zenvo_test name)
  cmake_parse_arguments(ARG "" "MAIN" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN zenvo_core_test_main)
  endif()
  zenvo_executable(${name} SOURCES ${ARG_SOURCES} $<TARGET_OBJECTS:${ARG_MAIN}>
    DEPENDS ${ARG_DEPENDS} zenvo_test_support GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  include(GoogleTest)
  # Tests find the programs beside their own folder (tests/support/TestEnvironment.h) and the
  # source tree through ZENVO_SOURCE_DIR; only the headless display comes from the environment.
  target_compile_definitions(${name} PRIVATE ZENVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A helper program that tests start (stamped, in the tests folder).
function(zenvo_test_helper name)
  cmake_parse_arguments(ARG "" "VERSION" "SOURCES;DEPENDS" ${ARGN})
  if(ARG_VERSION)
    zenvo_executable(${name} VERSION ${ARG_VERSION} SOURCES ${ARG_SOURCES} DEPENDS ${ARG_DEPENDS})
  else()
    zenvo_executable(${name} SOURCES ${ARG_SOURCES} DEPENDS ${ARG_DEPENDS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# Build conventions shared by every module.
#
# A module is a folder with a CMakeLists.txt that calls quorvane_module().
# Its sources are the *.cpp files of the folder itself (not of tests/);
# its tests are tests/*_test.cpp, linked into one executable per module.

set(QUORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
# g++ spelling; the clang build of the fuzz targets goes without it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QUORVANE_WARNINGS -Wshadow=local)
endif()

function(quorvane_apply_options target)
  target_compile_options(${target} PRIVATE ${QUORVANE_WARNINGS})
  if(QUORVANE_ASAN)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(QUORVANE_FUZZ)
    # Coverage for the fuzz targets (fuzz/), which link the fuzzer itself.
    # Undefined behaviour stops the run, so the fuzzer reports it as a crash.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                           -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# quorvane_module(NAME <name> [DEPS <targets...>] [SOURCES <extra...>] [NO_GLOB])
# Defines the static library quorvane_<name> and, when tests/ exists,
# the test executable <name>_tests registered with ctest.
function(quorvane_module)
  cmake_parse_arguments(M "NO_GLOB;CORE" "NAME" "DEPS;SOURCES;TEST_DEPS" ${ARGN})
  set(target quorvane_${M_NAME})
  set(sources ${M_SOURCES})
  if(NOT M_NO_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(APPEND sources ${globbed})
  endif()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
    quorvane_apply_options(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
  if(M_CORE)
    set_property(GLOBAL APPEND PROPERTY QUORVANE_CORE_MODULES ${target})
  endif()
  if(QUORVANE_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(${M_NAME}_tests ${tests})
      target_link_libraries(${M_NAME}_tests PRIVATE ${target} ${M_TEST_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
      quorvane_apply_options(${M_NAME}_tests)
      gtest_discover_tests(${M_NAME}_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${M_NAME})
    endif()
  endif()
endfunction()

# Adds every direct or nested module folder below <root>, in name order.
function(quorvane_add_modules root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file ${lists})
    if(list_file MATCHES "/tests/|/node_modules/")
      continue()
    endif()
    get_filename_component(dir ${list_file} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# Build conventions shared by every module, benchmark and tool.
#
# A module is a folder with a CMakeLists.txt that calls quorvane_module().
# Its sources are the *.cpp files of the folder itself (not of tests/);
# its tests are tests/*_test.cpp, linked into one executable per module.
# A benchmark (bench/<name>/) calls quorvane_bench() (or quorvane_program_bench()
# for one that drives the program itself), a tool (tools/<name>/)
# quorvane_tool().

set(QUORVANE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

set(QUORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
# g++ spelling; the clang build of the fuzz targets goes without it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QUORVANE_WARNINGS -Wshadow=local)
  # Asio allocates coroutine frames with aligned_alloc and releases them
  # with free; g++ 12 pairs the inlined allocation with the frame's sized
  # operator delete and reports a mismatch that is not there, in every file
  # that starts or awaits a coroutine (which ones depends on inlining, so on
  # the optimisation level).
  list(APPEND QUORVANE_WARNINGS -Wno-mismatched-new-delete)
endif()

# Debug information of the default build is line tables, enough for
# backtraces, profiles and sanitizer reports: full information about every
# template instance costs a third of the compile time of the heavier files.
# QUORVANE_FULL_DEBUG_INFO=ON keeps the build type's own -g, for stepping
# through locals.
option(QUORVANE_FULL_DEBUG_INFO "Full debug information in RelWithDebInfo builds" OFF)

# Unity builds: each target's sources are compiled in batches of eight, one
# translation unit a batch, so the standard library, Asio, Beast and
# GoogleTest are parsed once a batch instead of once a file. This halves the
# CPU time of a full build; batches keep enough compiler jobs for every
# core. Names at file scope, anonymous namespaces included, must therefore
# be unique within a target. QUORVANE_UNITY_BUILD=OFF compiles file by file
# (quicker to rebuild after editing one file).
option(QUORVANE_UNITY_BUILD "Compile each target's sources in batches" ON)

function(quorvane_apply_options target)
  target_compile_options(${target} PRIVATE ${QUORVANE_WARNINGS})
  if(QUORVANE_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # g++ warns when a type of a header has a member of a type local to a
      # source file; in a batch every source is included, so it takes each
      # coroutine frame over a file's own lambda for such a header type.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(NOT QUORVANE_FULL_DEBUG_INFO)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
  if(QUORVANE_ASAN OR QUORVANE_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # clang 14's function-type check writes prologue data that its
      # assembler cannot place in coroutine frames ("cannot represent a
      # difference across sections"), so that one check is off.
      target_compile_options(${target} PRIVATE -fno-sanitize=function)
    endif()
  endif()
  if(QUORVANE_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  if(QUORVANE_FUZZ)
    # Coverage for the fuzz targets (fuzz/), which link the fuzzer itself;
    # the tests built beside them only carry it. Undefined behaviour stops
    # the run, so the fuzzer reports it as a crash.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined)
  endif()
endfunction()

# A test executable's own code is about half of the whole build; it needs
# no more optimisation than -O1, which cuts its compile time by about a
# third. The code it tests keeps the build's own flags.
function(quorvane_test_options target)
  quorvane_apply_options(${target})
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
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
      quorvane_test_options(${M_NAME}_tests)
      gtest_discover_tests(${M_NAME}_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${M_NAME})
    endif()
  endif()
endfunction()

# Adds every direct or nested folder with a CMakeLists.txt below <root>
# (modules, benchmarks, tools), in name order; tests/ and node_modules/ are
# not such folders.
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

# quorvane_bench(NAME <name> SOURCES <files...> [DEPS <targets...>] [GOOGLE_BENCHMARK])
# A benchmark program. With GOOGLE_BENCHMARK it links the benchmark library's
# main, and is left out where that library is not installed.
function(quorvane_bench)
  cmake_parse_arguments(B "GOOGLE_BENCHMARK" "NAME" "SOURCES;DEPS" ${ARGN})
  if(B_GOOGLE_BENCHMARK)
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
      return()
    endif()
    list(APPEND B_DEPS benchmark::benchmark_main)
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_DEPS})
  quorvane_apply_options(${B_NAME})
endfunction()

# quorvane_program_bench(NAME <name> SCRIPT <file.mjs> [PROGRAMS <targets...>])
# A benchmark that drives the real program (its automation build) from a
# node script under a virtual display, run as the build target <name>. Left
# out where node or that build is missing. PROGRAMS are more executables the
# script runs, built only for it; it finds each one's path in the variable
# QUORVANE_<TARGET> of its environment (upper case, "-" as "_").
function(quorvane_program_bench)
  cmake_parse_arguments(B "" "NAME;SCRIPT" "PROGRAMS" ${ARGN})
  find_program(QV_BENCH_NODE node)
  if(NOT QV_BENCH_NODE OR NOT TARGET quorvane-automation)
    return()
  endif()
  set(env BUILD_DIR=${CMAKE_BINARY_DIR})
  foreach(program ${B_PROGRAMS})
    string(TOUPPER ${program} variable)
    string(REPLACE "-" "_" variable ${variable})
    list(APPEND env QUORVANE_${variable}=$<TARGET_FILE:${program}>)
  endforeach()
  add_custom_target(${B_NAME}
    COMMAND ${CMAKE_COMMAND} -E env ${env} ${QV_BENCH_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/${B_SCRIPT}
    DEPENDS quorvane-automation ${B_PROGRAMS}
    USES_TERMINAL)
endfunction()

# quorvane_tool(NAME <name> [LIBRARY] SOURCES <files...> [DEPS <targets...>]
#               [TEST_SOURCES <files...>] [TEST_DEPS <targets...>])
# A program that tests and benchmarks drive, or with LIBRARY a static library
# they link (its headers included from the source root). TEST_SOURCES make
# the GoogleTest executable <name>_tests (a "-" in the name becomes "_"),
# labelled <name>; the tests of a program find its path in the definition
# QUORVANE_<NAME> (upper case, "-" as "_").
function(quorvane_tool)
  cmake_parse_arguments(T "LIBRARY" "NAME" "SOURCES;DEPS;TEST_SOURCES;TEST_DEPS" ${ARGN})
  if(T_LIBRARY)
    add_library(${T_NAME} STATIC ${T_SOURCES})
    target_include_directories(${T_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${T_NAME} PUBLIC ${T_DEPS})
  else()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_DEPS})
  endif()
  quorvane_apply_options(${T_NAME})
  if(QUORVANE_TESTS AND T_TEST_SOURCES)
    string(REPLACE "-" "_" id ${T_NAME})
    add_executable(${id}_tests ${T_TEST_SOURCES})
    target_include_directories(${id}_tests PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${id}_tests PRIVATE ${T_TEST_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    if(NOT T_LIBRARY)
      string(TOUPPER ${id} upper)
      target_compile_definitions(${id}_tests PRIVATE QUORVANE_${upper}="$<TARGET_FILE:${T_NAME}>")
      add_dependencies(${id}_tests ${T_NAME})
    endif()
    quorvane_test_options(${id}_tests)
    gtest_discover_tests(${id}_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${T_NAME})
  endif()
endfunction()

# quorvane_embed_text(<input> <output.cpp> NAMESPACE <ns> FUNCTION <name> [HEADER <include>])
# A build step writing a C++ source that defines `std::string_view
# <ns>::<name>()`, the input file's exact bytes; HEADER is the header that
# declares it, when there is one. Add <output.cpp> to the target's sources.
function(quorvane_embed_text input output)
  cmake_parse_arguments(E "" "NAMESPACE;FUNCTION;HEADER" "" ${ARGN})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAMESPACE=${E_NAMESPACE}
            -DFUNCTION=${E_FUNCTION} -DHEADER=${E_HEADER} -P ${QUORVANE_CMAKE_DIR}/embed_text.cmake
    DEPENDS ${input} ${QUORVANE_CMAKE_DIR}/embed_text.cmake
    COMMENT "Embedding ${input}"
    VERBATIM)
  # Each file holds one large array; it is compiled on its own.
  set_source_files_properties(${output} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

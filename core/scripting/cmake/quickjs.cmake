# The QuickJS engine as a static library, built from the sources of the
# release quickjs.version names, kept in third_party/quickjs/ as released
# (scripts/import-quickjs puts them there), with the few changes of
# quickjs.patch. Only the engine itself: the libc bindings and the
# command-line tools stay out.

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/quickjs.version pins REGEX "^QUICKJS_[A-Z0-9]+=")
foreach(pin ${pins})
  string(REGEX MATCH "^QUICKJS_([A-Z0-9]+)=(.*)$" _ ${pin})
  set(QUORVANE_QUICKJS_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
if(NOT QUORVANE_QUICKJS_VERSION)
  message(FATAL_ERROR "${CMAKE_CURRENT_LIST_DIR}/quickjs.version names no QuickJS version")
endif()
string(REPLACE "." "-" quickjs_release ${QUORVANE_QUICKJS_VERSION})

if(NOT TARGET quorvane_quickjs)
  get_filename_component(qjs ${CMAKE_CURRENT_LIST_DIR}/../../../third_party/quickjs ABSOLUTE)
  # quickjs.c with the sandbox's changes (quickjs.patch says which and
  # why), made in the build tree: the sources in the repository stay as
  # released. A patch that no longer applies exactly fails the build.
  find_program(QUORVANE_PATCH patch REQUIRED)
  set(patch_file ${CMAKE_CURRENT_LIST_DIR}/quickjs.patch)
  set(patched ${CMAKE_BINARY_DIR}/third_party/quickjs-patched/quickjs.c)
  add_custom_command(OUTPUT ${patched}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/third_party/quickjs-patched
    COMMAND ${QUORVANE_PATCH} --quiet --force --fuzz=0 --reject-file=- --output=${patched}.partial
            ${qjs}/quickjs.c ${patch_file}
    COMMAND ${CMAKE_COMMAND} -E rename ${patched}.partial ${patched}
    DEPENDS ${qjs}/quickjs.c ${patch_file}
    COMMENT "Patching quickjs.c"
    VERBATIM)
  add_library(quorvane_quickjs STATIC
    ${patched} ${qjs}/libregexp.c ${qjs}/libunicode.c ${qjs}/cutils.c ${qjs}/dtoa.c)
  set_target_properties(quorvane_quickjs PROPERTIES C_STANDARD 11 C_EXTENSIONS ON POSITION_INDEPENDENT_CODE ON)
  target_compile_definitions(quorvane_quickjs PRIVATE _GNU_SOURCE CONFIG_VERSION="${quickjs_release}")
  # The engine relies on wrapping signed arithmetic.
  target_compile_options(quorvane_quickjs PRIVATE -fwrapv)
  if(NOT QUORVANE_FULL_DEBUG_INFO)
    target_compile_options(quorvane_quickjs PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
  target_include_directories(quorvane_quickjs SYSTEM PUBLIC ${qjs})
  find_package(Threads REQUIRED)
  target_link_libraries(quorvane_quickjs PUBLIC m Threads::Threads)
  if(QUORVANE_ASAN)
    # The sanitizer build also keeps the engine's assertions, among them the
    # check that no value outlives the runtime that made it.
    target_compile_options(quorvane_quickjs PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -UNDEBUG)
    target_link_options(quorvane_quickjs PUBLIC -fsanitize=address,undefined)
  endif()
  if(QUORVANE_TSAN)
    target_compile_options(quorvane_quickjs PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(quorvane_quickjs PUBLIC -fsanitize=thread)
  endif()
endif()

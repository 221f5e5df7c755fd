# The QuickJS engine as a static library, built from the sources of the
# release quickjs.version names, which scripts/setup.d/20-quickjs extracts
# into the build tree, with the few changes of quickjs.patch. Only the
# engine itself: the libc bindings and the command-line tools stay out.

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/quickjs.version pins REGEX "^QUICKJS_[A-Z0-9]+=")
foreach(pin ${pins})
  string(REGEX MATCH "^QUICKJS_([A-Z0-9]+)=(.*)$" _ ${pin})
  set(QUORVANE_QUICKJS_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
if(NOT QUORVANE_QUICKJS_VERSION OR NOT QUORVANE_QUICKJS_SHA256)
  message(FATAL_ERROR "${CMAKE_CURRENT_LIST_DIR}/quickjs.version names no QuickJS version or checksum")
endif()
string(REPLACE "." "-" quickjs_release ${QUORVANE_QUICKJS_VERSION})
set(QUORVANE_QUICKJS_DIR ${CMAKE_BINARY_DIR}/third_party/quickjs-${QUORVANE_QUICKJS_VERSION}
    CACHE PATH "Extracted QuickJS ${QUORVANE_QUICKJS_VERSION} sources")
set(QUORVANE_DOWNLOAD_DIR ${CMAKE_SOURCE_DIR}/build/third_party/downloads
    CACHE PATH "Download cache holding quickjs_${QUORVANE_QUICKJS_VERSION}.orig.tar.xz")

function(quorvane_extract_quickjs)
  set(name quickjs_${QUORVANE_QUICKJS_VERSION}.orig.tar.xz)
  foreach(dir ${QUORVANE_DOWNLOAD_DIR} ${CMAKE_BINARY_DIR}/third_party/downloads)
    if(EXISTS ${dir}/${name})
      file(SHA256 ${dir}/${name} actual)
      if(actual STREQUAL QUORVANE_QUICKJS_SHA256)
        set(tarball ${dir}/${name})
        break()
      endif()
      message(WARNING "${dir}/${name} has SHA-256 ${actual}; ignoring it")
    endif()
  endforeach()
  if(NOT tarball)
    message(FATAL_ERROR
      "QuickJS sources not found in ${QUORVANE_QUICKJS_DIR} and no verified ${name} in "
      "${QUORVANE_DOWNLOAD_DIR}: run scripts/setup first")
  endif()
  set(staging ${QUORVANE_QUICKJS_DIR}.partial)
  file(REMOVE_RECURSE ${staging})
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${staging})
  file(GLOB top LIST_DIRECTORIES true ${staging}/*)
  file(REMOVE_RECURSE ${QUORVANE_QUICKJS_DIR})
  get_filename_component(parent ${QUORVANE_QUICKJS_DIR} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(RENAME ${top} ${QUORVANE_QUICKJS_DIR})
  file(REMOVE_RECURSE ${staging})
  file(TOUCH ${QUORVANE_QUICKJS_DIR}/.extracted)
endfunction()

if(NOT EXISTS ${QUORVANE_QUICKJS_DIR}/quickjs.c OR NOT EXISTS ${QUORVANE_QUICKJS_DIR}/.extracted)
  quorvane_extract_quickjs()
endif()

if(NOT TARGET quorvane_quickjs)
  set(qjs ${QUORVANE_QUICKJS_DIR})
  # quickjs.c with the sandbox's changes (quickjs.patch says which and
  # why), made beside the extracted sources, which stay as released. A
  # patch that no longer applies exactly fails the build.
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

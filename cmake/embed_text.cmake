# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DFUNCTION=<name> [-DHEADER=<include>] -P embed_text.cmake
# Writes a C++ source defining `std::string_view <NAMESPACE>::<FUNCTION>()`
# that returns the input file's exact bytes; HEADER, when given, is the
# header that declares it. Run through quorvane_embed_text().
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# One line per 64 bytes keeps the generated file readable by tools.
string(REGEX REPLACE "(('[^']+',){64})" "\\1\n" bytes "${bytes}")
if(HEADER)
  set(include "#include \"${HEADER}\"\n")
else()
  set(include "#include <string_view>\n")
endif()
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT}; do not edit.\n"
  "${include}"
  "namespace ${NAMESPACE} {\n"
  "namespace {\n"
  "const char data[] = {\n${bytes}'\\0'};\n"
  "}  // namespace\n"
  "std::string_view ${FUNCTION}() { return {data, ${size}}; }\n"
  "}  // namespace ${NAMESPACE}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)

# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<function> -P embed_text.cmake
# Writes a C++ source defining `std::string_view <SYMBOL>()` in
# quorvane::scripting::embedded that returns the input file's exact bytes.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# One line per 64 bytes keeps the generated file readable by tools.
string(REGEX REPLACE "(('[^']+',){64})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <string_view>\n"
  "namespace quorvane::scripting::embedded {\n"
  "namespace {\n"
  "const char data[] = {\n${bytes}'\\0'};\n"
  "}  // namespace\n"
  "std::string_view ${SYMBOL}() { return {data, ${size}}; }\n"
  "}  // namespace quorvane::scripting::embedded\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)

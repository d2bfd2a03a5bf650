# Script mode: writes a C++ source that holds files as byte arrays, so that a
# program can write them out later without the source tree beside it.
#   cmake -DOUT=<file.cpp> -DNAMES=<name;...> -DFILES=<path;...> -P embed_files.cmake
# NAMES[i] is the name FILES[i] is written under, relative to a settings root;
# both lists may be given with "|" between their items.
string(REPLACE "|" ";" NAMES "${NAMES}")
string(REPLACE "|" ";" FILES "${FILES}")
list(LENGTH FILES count)
set(body "")
set(table "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET FILES ${i} path)
  list(GET NAMES ${i} name)
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
  string(APPEND body "const unsigned char file_${i}[${size}] = {\n    ${bytes}};\n")
  string(APPEND table "    {\"${name}\", file_${i}, ${size}},\n")
endforeach()
file(WRITE ${OUT}.new
"// Made by cmake/embed_files.cmake from the files under defaults/ and the
// sample; do not edit.
#include \"store/base/default_files.h\"

namespace {
${body}
const default_file files[] = {
${table}};
} // namespace

std::span<const default_file> default_files() { return files; }
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)

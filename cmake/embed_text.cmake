# Turns a text file into a C++ source defining it as a byte array, so that a
# program carries the file's content (lix carries the function reference).
# Called at build time:
#   cmake -DINPUT=docs/functions.md -DOUTPUT=reference_text.cpp -DNAME=ReferenceText -P embed_text.cmake
# The source defines lixtool::NAME (the bytes, then a NUL) and NAMESize.
get_filename_component(source "${INPUT}" NAME)
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
# Sixteen bytes a line.
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated at build time from ${source}; do not edit.
#include <cstddef>

namespace lixtool {
extern const unsigned char ${NAME}[];
extern const std::size_t ${NAME}Size;
const unsigned char ${NAME}[] = {
    ${bytes}0x00};
const std::size_t ${NAME}Size = ${size};
}  // namespace lixtool
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

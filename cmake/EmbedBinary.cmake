# cmake -DINPUT=file -DOUTPUT=file.cpp -DFUNCTION=Name -DHEADER=header.h -P EmbedBinary.cmake
# Writes a C++ source whose function returns the bytes of INPUT.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${NAME} at build time; do not edit.\n"
"#include \"${HEADER}\"\n\n"
"namespace {\nconstexpr unsigned char kBytes[] = {\n    ${bytes}\n};\n}  // namespace\n\n"
"std::span<const std::byte> ${FUNCTION}() { return std::as_bytes(std::span(kBytes)); }\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

# Writes a C++ file that holds INPUT byte for byte as EMBEDDED_PICTURE. Usage: cmake -DINPUT=... -DOUTPUT=... -P EmbedAsArray.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytesList "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytesList "${bytesList}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include \"picture/EmbeddedPicture.h\"\n\n"
     "extern \"C\" alignas(16) const std::uint8_t EMBEDDED_PICTURE[${bytes}] = {\n${bytesList}};\n"
     "extern \"C\" const std::uint32_t EMBEDDED_PICTURE_SIZE = ${bytes};\n")

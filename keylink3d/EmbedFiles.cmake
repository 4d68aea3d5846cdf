# Writes OUTPUT, a C++ source holding the bytes of every file in INPUTS ('|'-separated) as
# "const unsigned char <name>[]" (name: the file name with non-identifier characters as '_').
string(REPLACE "|" ";" INPUTS "${INPUTS}")
set(source "// Generated from the files named below; do not edit.\n#include <cstddef>\n\nnamespace devadire {\n\n")
foreach(input ${INPUTS})
    get_filename_component(name ${input} NAME)
    string(MAKE_C_IDENTIFIER "${name}" symbol)
    file(READ ${input} hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND source "// ${name}\nextern const unsigned char ${symbol}[] = {${bytes}};\n"
                         "extern const size_t ${symbol}_size = ${size};\n\n")
endforeach()
string(APPEND source "} // namespace devadire\n")
file(WRITE ${OUTPUT}.new "${source}")
configure_file(${OUTPUT}.new ${OUTPUT} COPYONLY)

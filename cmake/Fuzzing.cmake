# The libFuzzer build: every library is compiled with coverage instrumentation and the address and
# undefined-behaviour sanitizers, and fuzz/ adds one fuzzer program per reader of outside bytes.
# Needs clang (configure with CMAKE_CXX_COMPILER=clang++); scripts/fuzz.sh sets it up.
option(DEVADIRE_BUILD_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

if(DEVADIRE_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "DEVADIRE_BUILD_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    if(DEVADIRE_SANITIZE)
        message(FATAL_ERROR "DEVADIRE_BUILD_FUZZ brings its own sanitizers: leave DEVADIRE_SANITIZE off")
    endif()
    set(DEVADIRE_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                            -fno-omit-frame-pointer)
    add_compile_options(${DEVADIRE_FUZZ_FLAGS})
    add_link_options(-fsanitize=address,undefined)
    add_subdirectory(fuzz)
endif()

# devadire_add_test(NAME <name> SOURCES <files...> LIBS <libs...>)
# Builds one GoogleTest program and registers its tests with CTest.
function(devadire_add_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${ARG_NAME} PRIVATE DEVADIRE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "DEVADIRE_BIN_DIR=${PROJECT_BINARY_DIR}")
endfunction()

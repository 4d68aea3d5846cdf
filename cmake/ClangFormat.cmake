find_program(CLANG_FORMAT_EXE NAMES clang-format clang-format-14)
if(CLANG_FORMAT_EXE)
    file(GLOB_RECURSE DEVADIRE_FORMAT_SOURCES CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/platform/*.[ch]pp ${PROJECT_SOURCE_DIR}/platform/*.h
        ${PROJECT_SOURCE_DIR}/values/*.[ch]pp ${PROJECT_SOURCE_DIR}/values/*.h
        ${PROJECT_SOURCE_DIR}/components/*.[ch]pp ${PROJECT_SOURCE_DIR}/components/*.h
        ${PROJECT_SOURCE_DIR}/app/*.[ch]pp ${PROJECT_SOURCE_DIR}/app/*.h
        ${PROJECT_SOURCE_DIR}/engine/*.[ch]pp ${PROJECT_SOURCE_DIR}/engine/*.h
        ${PROJECT_SOURCE_DIR}/passwords/*.[ch]pp ${PROJECT_SOURCE_DIR}/passwords/*.h
        ${PROJECT_SOURCE_DIR}/keyagree/*.[ch]pp ${PROJECT_SOURCE_DIR}/keyagree/*.h
        ${PROJECT_SOURCE_DIR}/keylink3d/*.[ch]pp ${PROJECT_SOURCE_DIR}/keylink3d/*.h
        ${PROJECT_SOURCE_DIR}/shred/*.[ch]pp ${PROJECT_SOURCE_DIR}/shred/*.h
        ${PROJECT_SOURCE_DIR}/cli/*.[ch]pp ${PROJECT_SOURCE_DIR}/cli/*.h
        ${PROJECT_SOURCE_DIR}/tests/*.[ch]pp ${PROJECT_SOURCE_DIR}/tests/*.h
        ${PROJECT_SOURCE_DIR}/bench/*.[ch]pp)
    add_custom_target(format COMMAND ${CLANG_FORMAT_EXE} -i ${DEVADIRE_FORMAT_SOURCES}
        COMMENT "clang-format over the sources")
endif()

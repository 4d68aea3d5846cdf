# Warnings for every target of the project (not for third-party code).
add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wshadow)
if(DEVADIRE_WERROR)
    add_compile_options(-Werror)
endif()

# DASHMERE_SANITIZE is a list such as "address;undefined"; it instruments every
# target of the build, so that sanitizer runtimes see the whole program.
set(DASHMERE_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address;undefined")
if(DASHMERE_SANITIZE)
    list(JOIN DASHMERE_SANITIZE "," _dashmere_sanitizers)
    add_compile_options(-fsanitize=${_dashmere_sanitizers} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_dashmere_sanitizers})
endif()

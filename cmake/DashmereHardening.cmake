# The hardening a distribution builds its packages with: checked libc calls in
# optimised builds, a stack protector, and relocations made read-only at start.
if(NOT DASHMERE_SANITIZE AND NOT WIN32)
    add_compile_options(-fstack-protector-strong)
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

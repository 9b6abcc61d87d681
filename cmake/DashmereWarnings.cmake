# Warnings every project target is built with; dashmere_warnings is linked PRIVATE
# so that the flags never leak onto the toolkit or test framework targets.
add_library(dashmere_warnings INTERFACE)
target_compile_options(dashmere_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wmisleading-indentation)

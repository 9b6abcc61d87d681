# How the suite adds its tests. Every test carries its kind as a CTest label, so that
# one kind runs alone (ctest -L unit, or ctest --preset unit):
#   unit    in-process, no toolkit, no display: seconds in all
#   window  the toolkit's windows in-process, on its offscreen platform
#   e2e     the real programs from outside: X11, Wayland, Wine, the packages
# and slow besides, on the tests that take minutes; those are also the fuzzers'
# (fuzz) and the layout check's (style).
#
# The folders follow the kinds: tests/unit/, tests/window/ and tests/e2e/ (the
# fuzzers' sources are in tests/unit/fuzz/). A folder whose tests come straight from
# gtest_discover_tests is labelled where its parent adds it; the others name the kind
# per test, through the two functions below.

find_package(GTest REQUIRED)
include(GoogleTest)

# The end-to-end scripts run under Debian's own Python, which has the accessibility
# bindings, and import the suite's harness (tests/harness/) as a package.
find_program(DASHMERE_PYTHON /usr/bin/python3 REQUIRED)
set(DASHMERE_HARNESS_ENVIRONMENT
    PYTHONPATH=${PROJECT_SOURCE_DIR}/tests
    PYTHONDONTWRITEBYTECODE=1)  # nothing is written into the source tree

# dashmere_gtests(TARGET KIND [gtest_discover_tests options...] [PROPERTIES ...])
# The test cases of a GoogleTest program, listed when the tests run.
function(dashmere_gtests target kind)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PROPERTIES")
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${arg_UNPARSED_ARGUMENTS}
        PROPERTIES LABELS ${kind} ${arg_PROPERTIES})
endfunction()

# dashmere_test(NAME KIND [SLOW] [HOLDS_PORT] [MAY_SKIP] [TIMEOUT SECONDS]
#               [PYTHON] [SESSION_BUS] COMMAND ...)
# A test that is a program or a script:
#   HOLDS_PORT   it binds UDP port 40000, so it never runs beside another that does;
#   MAY_SKIP     exit status 77 counts as skipped (no root, a tool that cannot run);
#   PYTHON       COMMAND is a script of the harness, run by DASHMERE_PYTHON;
#   SESSION_BUS  it runs in a D-Bus session of its own (dbus-run-session).
function(dashmere_test name kind)
    cmake_parse_arguments(PARSE_ARGV 2 arg "SLOW;HOLDS_PORT;MAY_SKIP;PYTHON;SESSION_BUS"
        "TIMEOUT" "COMMAND")
    set(command ${arg_COMMAND})
    if(arg_PYTHON)
        list(PREPEND command ${DASHMERE_PYTHON})
    endif()
    if(arg_SESSION_BUS)
        find_program(DASHMERE_DBUS_RUN_SESSION dbus-run-session REQUIRED)
        list(PREPEND command ${DASHMERE_DBUS_RUN_SESSION} --)
    endif()
    add_test(NAME ${name} COMMAND ${command})

    set(labels ${kind})
    if(arg_SLOW)
        list(APPEND labels slow)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    if(arg_PYTHON)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${DASHMERE_HARNESS_ENVIRONMENT}")
    endif()
    if(arg_HOLDS_PORT)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK udp_port_40000)
    endif()
    if(arg_MAY_SKIP)
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
    if(arg_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    endif()
endfunction()

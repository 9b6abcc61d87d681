# How the suite adds its tests. A test is named after the folder under tests/ that
# adds it, and the first part of that name, the folder of its kind, is its CTest
# label, so that one kind runs alone (ctest -L unit, or ctest --preset unit):
#   unit    in-process, no toolkit, no display: seconds in all (tests/unit/)
#   window  the toolkit's windows in-process, on its offscreen platform (tests/window/)
#   e2e     the real programs from outside: X11, Wayland, Wine, the packages (tests/e2e/)
# and slow besides, on the tests that take minutes. So CHECK in tests/e2e/wine/ is
# the test e2e.wine.CHECK, labelled e2e; a gtest case Suite.Case of tests/unit/check/
# is unit.check.Suite.Case. The layout check, added by tests/ itself, is style.*.

find_package(GTest REQUIRED)
include(GoogleTest)

# The end-to-end scripts run under Debian's own Python, which has the accessibility
# bindings, and import the suite's harness (tests/harness/) as a package.
find_program(DASHMERE_PYTHON /usr/bin/python3 REQUIRED)
set(DASHMERE_HARNESS_ENVIRONMENT
    PYTHONPATH=${PROJECT_SOURCE_DIR}/tests
    PYTHONDONTWRITEBYTECODE=1)  # nothing is written into the source tree

# The folder's part of a test's name: "e2e.wine." for tests/e2e/wine/, nothing for
# tests/ itself.
function(dashmere_test_prefix out)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    set(prefix "")
    if(folder)
        string(REPLACE "/" "." prefix "${folder}.")
    endif()
    set(${out} "${prefix}" PARENT_SCOPE)
endfunction()

# The label of the test named `name`: its first part.
function(dashmere_test_kind out name)
    string(REGEX REPLACE "\\..*$" "" kind "${name}")
    set(${out} "${kind}" PARENT_SCOPE)
endfunction()

# dashmere_gtests(TARGET [TEST_PREFIX PREFIX] [ENVIRONMENT VAR=VALUE...]
#                 [gtest_discover_tests options...] [PROPERTIES ...])
# The test cases of a GoogleTest program, listed when the tests run, named
# FOLDER.PREFIX.Suite.Case, each run with ENVIRONMENT. gtest_discover_tests passes
# PROPERTIES on as one flat list, so a list value such as ENVIRONMENT's would keep
# only its first entry: the environment is set by a script of its own, which CTest
# reads after the listing. The listing runs the program too, so it gets ENVIRONMENT
# as well (a toolkit's program would warn without it): CTest reads a script that sets
# it in its own environment before the listing and one that puts that back after.
function(dashmere_gtests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX" "PROPERTIES;ENVIRONMENT")
    dashmere_test_prefix(prefix)
    dashmere_test_kind(kind "${prefix}")
    # A name of its own for this call's list of tests: one program may be listed
    # more than once with the same prefix (and another TEST_FILTER).
    get_property(calls GLOBAL PROPERTY DASHMERE_GTESTS_CALLS)
    if(NOT calls)
        set(calls 0)
    endif()
    math(EXPR calls "${calls} + 1")
    set_property(GLOBAL PROPERTY DASHMERE_GTESTS_CALLS ${calls})
    set(list dashmere_gtests_${calls})
    set(listing_set "")
    set(listing_restore "")
    foreach(entry IN LISTS arg_ENVIRONMENT)
        string(FIND "${entry}" "=" equals)
        string(SUBSTRING "${entry}" 0 ${equals} variable)
        math(EXPR value_start "${equals} + 1")
        string(SUBSTRING "${entry}" ${value_start} -1 value)
        string(APPEND listing_set
            "if(DEFINED ENV{${variable}})\n"
            "    set(${list}_kept_${variable} \"\$ENV{${variable}}\")\n"
            "endif()\n"
            "set(ENV{${variable}} [==[${value}]==])\n")
        string(APPEND listing_restore
            "if(DEFINED ${list}_kept_${variable})\n"
            "    set(ENV{${variable}} \"\${${list}_kept_${variable}}\")\n"
            "else()\n"
            "    unset(ENV{${variable}})\n"
            "endif()\n")
    endforeach()
    if(arg_ENVIRONMENT)
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${list}_listing_environment.cmake)
        file(WRITE ${script} "${listing_set}")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${arg_UNPARSED_ARGUMENTS}
        TEST_PREFIX "${prefix}${arg_TEST_PREFIX}"
        TEST_LIST ${list}
        PROPERTIES LABELS ${kind} ${arg_PROPERTIES})
    if(arg_ENVIRONMENT)
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${list}_environment.cmake)
        file(WRITE ${script} "${listing_restore}if(${list})\n    set_tests_properties(\${${list}}\n        PROPERTIES ENVIRONMENT [==[${arg_ENVIRONMENT}]==])\nendif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    endif()
endfunction()

# dashmere_test(NAME [SLOW] [HOLDS_PORT] [MAY_SKIP] [TIMEOUT SECONDS]
#               [PYTHON] [SESSION_BUS] COMMAND ...)
# A test that is a program or a script, named FOLDER.NAME:
#   SLOW         it takes minutes: labelled slow as well;
#   HOLDS_PORT   it binds UDP port 40000, so it never runs beside another that does;
#   MAY_SKIP     exit status 77 counts as skipped (no root, a tool that cannot run);
#   PYTHON       COMMAND is a script of the harness, run by DASHMERE_PYTHON;
#   SESSION_BUS  it runs in a D-Bus session of its own (dbus-run-session).
function(dashmere_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "SLOW;HOLDS_PORT;MAY_SKIP;PYTHON;SESSION_BUS"
        "TIMEOUT" "COMMAND")
    dashmere_test_prefix(prefix)
    set(name "${prefix}${name}")
    dashmere_test_kind(kind "${name}")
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

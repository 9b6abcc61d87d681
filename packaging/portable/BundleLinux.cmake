# Lays out the portable build in BUNDLE_DIR and packs it into TARBALL:
#
#   dashmere-feed, ...             the programs, stripped, RUNPATH $ORIGIN/lib
#   libexec/dashmere               a program of LAUNCHED, RUNPATH $ORIGIN/../lib,
#                                  started by a launcher beside the others (FILES)
#   libexec/qt.conf                points the toolkit at plugins/
#   lib/                           every library they need that the system lacks
#   plugins/<kind>/                the xcb and Wayland platform plugins and theirs
#   install-desktop-entry          adds (--remove: removes) the menu entry and icon
#   share/, licenses/, LICENSE     icons, menu entry, manual pages; the licences
#
# A library is taken from the system, not bundled, when its soname matches a
# pattern of SYSTEM_LIBRARIES; its own dependencies are then the system's too.
#
# cmake -DBUNDLE_DIR=... -DTARBALL=... -DPROGRAMS=a;b -DLAUNCHED=a -DQT_PLUGINS_DIR=...
#       -DPLUGINS=platforms/libqxcb.so;... -DSYSTEM_LIBRARIES=system-libraries.txt
#       -DFILES=dest=source;... -DSTRIP=... -DPATCHELF=... -DOBJDUMP=... -DTAR=...
#       -P BundleLinux.cmake
cmake_minimum_required(VERSION 3.25)

foreach(variable IN ITEMS BUNDLE_DIR TARBALL PROGRAMS LAUNCHED QT_PLUGINS_DIR PLUGINS SYSTEM_LIBRARIES
                          FILES STRIP PATCHELF OBJDUMP TAR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "BundleLinux.cmake: ${variable} is not set")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGV} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The patterns, one a line before its reason; comment lines start with '#'.
function(read_system_libraries file out)
    file(STRINGS ${file} lines REGEX "^[^#]")
    set(patterns)
    foreach(line IN LISTS lines)
        string(REGEX MATCH "^[^ \t]+" pattern "${line}")
        list(APPEND patterns "${pattern}")
    endforeach()
    set(${out} ${patterns} PARENT_SCOPE)
endfunction()

# Which Debian package each library came from, so that its copyright file ships
# beside it. A package may have put the file under /lib or /usr/lib.
function(copy_licenses libraries destination)
    find_program(DPKG_QUERY dpkg-query)
    if(NOT DPKG_QUERY)
        message(WARNING "no dpkg-query: the bundled libraries' licences are not added")
        return()
    endif()
    set(candidates)
    foreach(library IN LISTS libraries)
        file(REAL_PATH ${library} real)
        string(REGEX REPLACE "^/usr/" "/" unmerged "${real}")
        list(APPEND candidates ${real} ${unmerged})
    endforeach()
    list(REMOVE_DUPLICATES candidates)
    # Paths dpkg does not know make it exit 1; the ones it knows are still listed.
    execute_process(COMMAND ${DPKG_QUERY} -S ${candidates}
                    OUTPUT_VARIABLE owners ERROR_QUIET)
    string(REGEX MATCHALL "[^\n]+" owners "${owners}")
    set(packages)
    foreach(owner IN LISTS owners)
        string(REGEX MATCH "^[^:]+" package "${owner}")
        list(APPEND packages ${package})
    endforeach()
    list(REMOVE_DUPLICATES packages)
    list(LENGTH libraries library_count)
    list(LENGTH packages package_count)
    message(STATUS "${library_count} bundled libraries from ${package_count} packages")
    foreach(package IN LISTS packages)
        set(copyright /usr/share/doc/${package}/copyright)
        if(EXISTS ${copyright})
            file(COPY_FILE ${copyright} ${destination}/${package})
        endif()
    endforeach()
endfunction()

file(REMOVE_RECURSE ${BUNDLE_DIR})
file(MAKE_DIRECTORY ${BUNDLE_DIR}/lib ${BUNDLE_DIR}/libexec ${BUNDLE_DIR}/licenses)

set(bundled_programs)
set(launched_programs)
foreach(program IN LISTS PROGRAMS)
    cmake_path(GET program FILENAME name)
    set(bundled ${BUNDLE_DIR}/${name})
    if(name IN_LIST LAUNCHED)
        set(bundled ${BUNDLE_DIR}/libexec/${name})
        list(APPEND launched_programs ${bundled})
    endif()
    file(COPY_FILE ${program} ${bundled})
    run(${STRIP} --remove-section=.comment --remove-section=.note ${bundled})
    list(APPEND bundled_programs ${bundled})
endforeach()

set(bundled_plugins)
foreach(plugin IN LISTS PLUGINS)
    if(NOT EXISTS ${QT_PLUGINS_DIR}/${plugin})
        message(FATAL_ERROR "BundleLinux.cmake: the toolkit's plugin ${plugin} is not installed"
                            " in ${QT_PLUGINS_DIR} (the Wayland ones come with qt6-wayland)")
    endif()
    cmake_path(GET plugin PARENT_PATH kind)
    file(MAKE_DIRECTORY ${BUNDLE_DIR}/plugins/${kind})
    file(COPY_FILE ${QT_PLUGINS_DIR}/${plugin} ${BUNDLE_DIR}/plugins/${plugin})
    list(APPEND bundled_plugins ${BUNDLE_DIR}/plugins/${plugin})
endforeach()

read_system_libraries(${SYSTEM_LIBRARIES} system_patterns)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM linux+elf)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OBJDUMP})
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${bundled_programs}
    MODULES ${bundled_plugins}
    PRE_EXCLUDE_REGEXES ${system_patterns}
    RESOLVED_DEPENDENCIES_VAR libraries
    UNRESOLVED_DEPENDENCIES_VAR missing
    CONFLICTING_DEPENDENCIES_PREFIX conflicting)
if(missing)
    message(FATAL_ERROR "BundleLinux.cmake: libraries not found on this machine: ${missing}")
endif()
foreach(library IN LISTS libraries)
    # Named as the programs ask for it: the soname, as a file, not a link.
    cmake_path(GET library FILENAME soname)
    file(COPY_FILE ${library} ${BUNDLE_DIR}/lib/${soname})
endforeach()
copy_licenses("${libraries}" ${BUNDLE_DIR}/licenses)

# Every file finds the bundled libraries from where it lies, wherever the folder
# is unpacked; the system's own are found as usual after them.
foreach(program IN LISTS bundled_programs)
    if(program IN_LIST launched_programs)
        run(${PATCHELF} --set-rpath [[$ORIGIN/../lib]] ${program})
    else()
        run(${PATCHELF} --set-rpath [[$ORIGIN/lib]] ${program})
    endif()
endforeach()
file(GLOB bundled_libraries ${BUNDLE_DIR}/lib/*)
foreach(library IN LISTS bundled_libraries)
    run(${PATCHELF} --set-rpath [[$ORIGIN]] ${library})
endforeach()
foreach(plugin IN LISTS bundled_plugins)
    run(${PATCHELF} --set-rpath [[$ORIGIN/../../lib]] ${plugin})
endforeach()

# The other files, each given as DESTINATION=SOURCE; a folder is copied whole.
foreach(entry IN LISTS FILES)
    string(REGEX MATCH "^([^=]+)=(.+)$" matched "${entry}")
    set(destination ${BUNDLE_DIR}/${CMAKE_MATCH_1})
    set(source ${CMAKE_MATCH_2})
    if(IS_DIRECTORY ${source})
        file(COPY ${source}/ DESTINATION ${destination})
    else()
        cmake_path(GET destination PARENT_PATH folder)
        file(MAKE_DIRECTORY ${folder})
        file(COPY_FILE ${source} ${destination})
    endif()
endforeach()

# Sorted, owned by root and without the builder's names, so that two builds of
# the same tree pack alike.
cmake_path(GET BUNDLE_DIR PARENT_PATH parent)
cmake_path(GET BUNDLE_DIR FILENAME top)
run(${TAR} --sort=name --owner=0 --group=0 --numeric-owner "--use-compress-program=gzip -9n"
    -cf ${TARBALL} -C ${parent} ${top})
file(SIZE ${TARBALL} size)
math(EXPR megabytes "(${size} + 524288) / 1048576")
message(STATUS "${TARBALL}: ${megabytes} MB")

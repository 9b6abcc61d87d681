# The executable's Windows resources: icon 128, the string table, the version
# record and the application manifest, written into a resource script from the sources the rest of the build
# uses (the icon file, strings.cpp with the numbers of resource_ids.h, the project's
# version) and compiled by the resource compiler into dashmere_windows_resources.

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/strings.cpp ${CMAKE_CURRENT_SOURCE_DIR}/resource_ids.h)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/resource_ids.h _dashmere_ids)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/strings.cpp _dashmere_strings)

# The number resource_ids.h gives NAME.
function(dashmere_resource_number name out)
    if(NOT _dashmere_ids MATCHES "constexpr[ \t]+UINT[ \t]+${name}[ \t]*=[ \t]*([0-9]+)[ \t]*;")
        message(FATAL_ERROR "resources/resource_ids.h gives no number for ${name}")
    endif()
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# Entries of the string table as strings.cpp writes them: {NAME, u"text"}.
set(_dashmere_entry "\\{[ \t\r\n]*([A-Za-z_][A-Za-z0-9_]*)[ \t\r\n]*,[ \t\r\n]*u\"([^\"\\\\]*)\"[ \t\r\n]*\\}")
string(REGEX MATCHALL "${_dashmere_entry}" _dashmere_entries "${_dashmere_strings}")
if(NOT _dashmere_entries)
    message(FATAL_ERROR "no {NAME, u\"text\"} entries found in resources/strings.cpp")
endif()
set(DASHMERE_RC_STRINGS "")
foreach(entry IN LISTS _dashmere_entries)
    string(REGEX MATCH "${_dashmere_entry}" _ "${entry}")
    set(text "${CMAKE_MATCH_2}")
    dashmere_resource_number(${CMAKE_MATCH_1} number)
    string(APPEND DASHMERE_RC_STRINGS "    ${number}, \"${text}\"\n")
endforeach()
# An entry with an escape sequence would not match above and be missed silently;
# the table must come over whole.
string(REGEX MATCHALL "u\"" _dashmere_texts "${_dashmere_strings}")
list(LENGTH _dashmere_texts _dashmere_text_count)
list(LENGTH _dashmere_entries _dashmere_entry_count)
if(NOT _dashmere_text_count EQUAL _dashmere_entry_count)
    message(FATAL_ERROR "resources/strings.cpp has ${_dashmere_text_count} texts but only "
                        "${_dashmere_entry_count} plain {NAME, u\"text\"} entries; write "
                        "texts without escape sequences")
endif()

dashmere_resource_number(IDR_MAINFRAME DASHMERE_RC_ICON_ID)
set(DASHMERE_RC_ICON_FILE ${CMAKE_CURRENT_SOURCE_DIR}/icon/dashmere.ico)
set(DASHMERE_RC_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/generated/dashmere.manifest)
configure_file(dashmere.manifest.in ${DASHMERE_RC_MANIFEST_FILE} @ONLY)
set(_dashmere_rc ${CMAKE_CURRENT_BINARY_DIR}/generated/dashmere.rc)
configure_file(dashmere.rc.in ${_dashmere_rc} @ONLY)

add_library(dashmere_windows_resources OBJECT ${_dashmere_rc})
set_source_files_properties(${_dashmere_rc} PROPERTIES
    OBJECT_DEPENDS "${DASHMERE_RC_ICON_FILE};${DASHMERE_RC_MANIFEST_FILE}")

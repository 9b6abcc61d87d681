# The executable's Windows resources: icon 128, the string table, the version
# record and the application manifest. The script takes its numbers and strings from
# resource_script.h, which the C++ sources include too, and is compiled by the
# resource compiler into dashmere_windows_resources.

set(DASHMERE_RC_ICON_FILE ${CMAKE_CURRENT_SOURCE_DIR}/icon/dashmere.ico)
set(DASHMERE_RC_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/generated/dashmere.manifest)
configure_file(dashmere.manifest.in ${DASHMERE_RC_MANIFEST_FILE} @ONLY)
set(_dashmere_rc ${CMAKE_CURRENT_BINARY_DIR}/generated/dashmere.rc)
configure_file(dashmere.rc.in ${_dashmere_rc} @ONLY)

add_library(dashmere_windows_resources OBJECT ${_dashmere_rc})
target_include_directories(dashmere_windows_resources PRIVATE ${PROJECT_SOURCE_DIR})
set_source_files_properties(${_dashmere_rc} PROPERTIES
    OBJECT_DEPENDS "${DASHMERE_RC_ICON_FILE};${DASHMERE_RC_MANIFEST_FILE};${CMAKE_CURRENT_SOURCE_DIR}/resource_script.h")

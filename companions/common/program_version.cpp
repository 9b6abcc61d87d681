/*
 * Joins the name and the release version that the build defines, ending the line.
 */
#include "companions/common/program_version.h"

std::string VersionText(std::string_view programName) {
    return std::string(programName) + " " + DASHMERE_RELEASE_VERSION + "\n";
}

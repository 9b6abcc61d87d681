#pragma once

#include <string>
#include <string_view>
#include <vector>

// Why a shared object cannot be loaded into this process: the libraries it needs,
// directly or through others, that the dynamic loader finds nowhere, and otherwise
// the loader's own complaint (an undefined symbol, a missing symbol version). Both
// empty when it loads.
struct SharedObjectProblem {
    std::vector<std::string> missingLibraries;
    std::string loaderError;
};

// Asks the dynamic loader this program runs under to list what the file at `path`
// needs and where each is found, as ldd does, without running any of its code; when
// that names nothing missing, loads the file to hear the loader's error. Bounded in
// time: a listing that takes more than a few seconds is given up.
SharedObjectProblem CheckSharedObject(const std::string& path);

// The libraries the loader's listing says it could not find, in order, each once:
// the names of its "NAME => not found" lines that are plain file names.
std::vector<std::string> NotFoundInListing(std::string_view listing);

/*
 * Checks two helpers that read what the dynamic loader reports about a shared object.
 * NotFoundInListing takes text shaped like the loader's dependency listing and returns the names
 * on its "=> not found" lines. CheckSharedObject is given a real file path and fills a
 * SharedObjectProblem with those missing names and any loader error. The parameterised cases cover
 * the pure text parsing. The two plain tests run the real loader against a library already in this
 * process and against this source file.
 */
#include "platform/qt/shared_object_check.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One table row. The name becomes the test's name through the lambda at the end of the
// instantiation. The listing is passed in whole, and expected is the exact ordered result.
struct ListingCase {
    const char* name;
    const char* listing;
    std::vector<std::string> expected;
};

class NotFoundInListingTest : public testing::TestWithParam<ListingCase> {};

TEST_P(NotFoundInListingTest, NamesWhatTheLoaderCouldNotFind) {
    // The whole vector is compared, so the result's order and its lack of duplicates both count.
    EXPECT_EQ(NotFoundInListing(GetParam().listing), GetParam().expected);
}

// Worked cases: libxcb-cursor.so.0 is missing twice but is listed once, ahead of
// libxkbcommon-x11.so.0, in first-seen order. A final line with no '\n' still counts. A path, a
// name carrying an escape byte and an empty name all give nothing. A loader error line in place of
// a listing also gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotFoundInListingTest,
    testing::Values(
        ListingCase{"AllFound",
                    "\tlinux-vdso.so.1 (0x00007ffd)\n"
                    "\tlibQt6Gui.so.6 => /usr/lib/x86_64-linux-gnu/libQt6Gui.so.6 (0x00007f)\n"
                    "\t/lib64/ld-linux-x86-64.so.2 (0x00007f)\n",
                    {}},
        ListingCase{"SeveralInOrderEachOnce",
                    "\tlibxcb-cursor.so.0 => not found\n"
                    "\tlibQt6Gui.so.6 => /usr/lib/libQt6Gui.so.6 (0x00007f)\n"
                    "\tlibxkbcommon-x11.so.0 => not found\n"
                    "\tlibxcb-cursor.so.0 => not found\n",
                    {"libxcb-cursor.so.0", "libxkbcommon-x11.so.0"}},
        ListingCase{
            "LastLineWithoutLineBreak", "\tlibstdc++.so.6 => not found", {"libstdc++.so.6"}},
        // Names come from the file: one that is no plain file name is not repeated.
        ListingCase{"NotAPlainName",
                    "\t/opt/lib/libx.so => not found\n"
                    "\tlib\033[8mhidden.so => not found\n"
                    "\t => not found\n",
                    {}},
        ListingCase{"LoaderError",
                    "./libqxcb.so: error while loading shared libraries: libx.so.1: cannot "
                    "open shared object file: No such file or directory\n",
                    {}}),
    [](const testing::TestParamInfo<ListingCase>& tested) {
        // googletest accepts only non-empty, unique names made of letters, digits and underscores,
        // and the case names above keep to that.
        return std::string(tested.param.name);
    });

TEST(CheckSharedObjectTest, ALibraryOfThisProcessLoads) {
    Dl_info found{};
    // dladdr returns non-zero when the address lies in a loaded object, and dli_fname then holds
    // that object's path, here the library that holds printf.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::printf), &found), 0);
    ASSERT_NE(found.dli_fname, nullptr);
    const SharedObjectProblem problem = CheckSharedObject(found.dli_fname);
    // A library the process has already loaded has all its dependencies present, so neither
    // missing names nor a loader error are expected.
    EXPECT_TRUE(problem.missingLibraries.empty());
    EXPECT_EQ(problem.loaderError, "");
}

TEST(CheckSharedObjectTest, AFileThatIsNoLibraryGivesTheLoadersError) {
    // __FILE__ names this source file, text that the loader cannot map, so the error must quote
    // the path it was given.
    const SharedObjectProblem problem = CheckSharedObject(__FILE__);
    EXPECT_TRUE(problem.missingLibraries.empty());
    EXPECT_NE(problem.loaderError.find(__FILE__), std::string::npos) << problem.loaderError;
}

}  // namespace

/*
 * Checks StartupFailureReason, which turns the toolkit's logged messages, each a category and a
 * text, plus the display settings into a single-line reason for a failed start. The settings hold
 * three strings, as the cases show: the X11 display, the Wayland display and the requested
 * platform list. A display reason is chosen from which displays are set and which plugins reported
 * failure. When the "could not load ... even though it was found" message names a plugin, an
 * injected callback is asked about that key. What it returns replaces the toolkit's words, unless
 * it finds nothing wrong.
 */
#include "platform/qt/startup_failure.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What the toolkit says when its platform plugins cannot start, as it says it.
const ToolkitMessage kNoPluginStarted{
    "default",
    "This application failed to start because no Qt platform plugin could be initialized. "
    "Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: xcb."};
// The quoted "xcb" in this message is the key that PluginLoadFailureTest expects the callback to
// receive.
const ToolkitMessage kXcbNotLoaded{
    "qt.qpa.plugin",
    "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found."};

// One display case: messages in log order, the three display strings, and the exact reason
// expected.
struct ReasonCase {
    const char* name;
    std::vector<ToolkitMessage> messages;
    DisplaySettings displays;
    const char* expected;
};

class StartupFailureReasonTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(StartupFailureReasonTest, SaysWhyInOneLine) {
    const ReasonCase& c = GetParam();
    const std::string reason = StartupFailureReason(c.messages, c.displays);
    EXPECT_EQ(reason, c.expected);
    // kNoPluginStarted contains "\n\n", so a reason taken from it must be cut at the first line
    // break, as OnlyTheFatalMessage shows.
    EXPECT_EQ(reason.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailureReasonTest,
    testing::Values(
        ReasonCase{
            "NoDisplaySet",
            {{"qt.qpa.xcb", "could not connect to display "}, kXcbNotLoaded, kNoPluginStarted},
            {},
            "no X11 or Wayland display is available"},
        ReasonCase{
            "X11DisplayNamedButUnreachable",
            {{"qt.qpa.xcb", "could not connect to display :99"}, kXcbNotLoaded, kNoPluginStarted},
            {":99", "", ""},
            "cannot connect to the X11 display :99"},
        ReasonCase{"WaylandDisplayNamedButUnreachable",
                   {{"qt.qpa.wayland", "Failed to create wl_display (No such file or directory)"},
                    {"qt.qpa.xcb", "could not connect to display "},
                    kNoPluginStarted},
                   {"", "wayland-7", ""},
                   "cannot connect to the Wayland display wayland-7"},
        ReasonCase{"BothNamedAndUnreachable",
                   {{"qt.qpa.wayland", "Failed to create wl_display (No such file or directory)"},
                    {"qt.qpa.xcb", "could not connect to display :3"},
                    kNoPluginStarted},
                   {":3", "wayland-7", ""},
                   "cannot connect to the X11 display :3 or the Wayland display wayland-7"},
        ReasonCase{"WaylandAskedForWithNothingSet",
                   {{"qt.qpa.wayland", "Failed to create wl_display (No such file or directory)"},
                    kNoPluginStarted},
                   {},
                   "no X11 or Wayland display is available"},
        // Only the Wayland plugin was tried: an X11 display would have answered.
        ReasonCase{"WaylandAskedForBesideAnX11Display",
                   {{"qt.qpa.wayland", "Failed to create wl_display (No such file or directory)"},
                    kNoPluginStarted},
                   {":0", "", "wayland"},
                   "Wayland was asked for (QT_QPA_PLATFORM=wayland), but no Wayland compositor "
                   "answers; for the X11 display :0, unset QT_QPA_PLATFORM"},
        ReasonCase{"WaylandAndX11AskedForBesideAnUnreachableX11Display",
                   {{"qt.qpa.wayland", "Failed to create wl_display (No such file or directory)"},
                    {"qt.qpa.xcb", "could not connect to display :5"},
                    kNoPluginStarted},
                   {":5", "", "wayland;xcb"},
                   "cannot connect to the X11 display :5"},
        // Other failures are the toolkit's own to explain, also where a display is set.
        ReasonCase{"UnknownPlatform",
                   {{"default", "QStandardPaths: XDG_RUNTIME_DIR not set"},
                    {"qt.qpa.plugin", "Could not find the Qt platform plugin \"foo\" in \"\""},
                    kNoPluginStarted},
                   {":0", "", ""},
                   "Could not find the Qt platform plugin \"foo\" in \"\""},
        ReasonCase{"OnlyTheFatalMessage",
                   {kNoPluginStarted},
                   {":0", "", ""},
                   "This application failed to start because no Qt platform plugin could be "
                   "initialized. Reinstalling the application may fix this problem."}),
    [](const testing::TestParamInfo<ReasonCase>& tested) {
        return std::string(tested.param.name);
    });

// What the toolkit says when a plugin it found would not load, and what looking
// into it found.
struct PluginCase {
    const char* name;
    std::vector<ToolkitMessage> messages;
    // nullopt stands for a look at the plugin that found nothing to report.
    std::optional<PluginLoadProblem> problem;
    const char* expected;
};

class PluginLoadFailureTest : public testing::TestWithParam<PluginCase> {};

TEST_P(PluginLoadFailureTest, NamesWhatThePluginLacks) {
    const PluginCase& c = GetParam();
    std::vector<std::string> asked;
    // Every case here has the X11 display ":0" set, yet the plugin's problem still takes the place
    // of any display reason.
    const std::string reason =
        StartupFailureReason(c.messages, {":0", "", ""}, [&](std::string_view key) {
            // Each key the reason asks about is recorded, so the test can check exactly which
            // questions were put.
            asked.emplace_back(key);
            return c.problem;
        });
    EXPECT_EQ(reason, c.expected);
    // The callback is called once, with the plugin name taken from the quotes in kXcbNotLoaded.
    EXPECT_EQ(asked, std::vector<std::string>{"xcb"});
}

const std::vector<ToolkitMessage> kXcbFailed{kXcbNotLoaded, kNoPluginStarted};

// Traced cases. One missing library gives "which is not installed". Three are joined as "a, b and
// c" with "which are". A loader error is kept only up to its first '\n', so "more" is dropped.
// nullopt and an empty PluginLoadProblem both fall back to the toolkit's message word for word. In
// the last case, a Wayland failure in the log does not outrank the plugin's missing library.
INSTANTIATE_TEST_SUITE_P(
    Cases, PluginLoadFailureTest,
    testing::Values(
        PluginCase{"OneLibraryMissing", kXcbFailed, PluginLoadProblem{{"libxcb-cursor.so.0"}, ""},
                   "the platform plugin \"xcb\" needs libxcb-cursor.so.0, which is not installed"},
        PluginCase{"ThreeLibrariesMissing", kXcbFailed,
                   PluginLoadProblem{{"libxcb-cursor.so.0", "libSM.so.6", "libICE.so.6"}, ""},
                   "the platform plugin \"xcb\" needs libxcb-cursor.so.0, libSM.so.6 and "
                   "libICE.so.6, which are not installed"},
        PluginCase{"LoaderErrorFirstLine", kXcbFailed,
                   PluginLoadProblem{{}, "/p/libqxcb.so: undefined symbol: _ZN1x\nmore"},
                   "the platform plugin \"xcb\" cannot be loaded: /p/libqxcb.so: undefined "
                   "symbol: _ZN1x"},
        // The toolkit's own words when looking finds nothing, or nothing wrong.
        PluginCase{"NothingFound", kXcbFailed, std::nullopt,
                   "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was "
                   "found."},
        PluginCase{"LoadsAfterAll", kXcbFailed, PluginLoadProblem{},
                   "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was "
                   "found."},
        // A plugin that cannot load never reached its display.
        PluginCase{"BeforeTheDisplay",
                   {{"qt.qpa.wayland", "Failed to create wl_display (No such file or directory)"},
                    kXcbNotLoaded,
                    kNoPluginStarted},
                   PluginLoadProblem{{"libxkbcommon-x11.so.0"}, ""},
                   "the platform plugin \"xcb\" needs libxkbcommon-x11.so.0, which is not "
                   "installed"}),
    [](const testing::TestParamInfo<PluginCase>& tested) {
        return std::string(tested.param.name);
    });

TEST(PluginLoadFailureTest, NoPluginNameNoQuestion) {
    bool asked = false;
    // The quoted plugin name is never closed, so no key can be read from the message and the
    // callback must not be called.
    const std::vector<ToolkitMessage> messages{
        {"qt.qpa.plugin", "Could not load the Qt platform plugin \"xcb"}, kNoPluginStarted};
    // The returned reason is discarded; only whether the callback ran is tested.
    StartupFailureReason(messages, {}, [&](std::string_view) {
        asked = true;
        return std::optional<PluginLoadProblem>{};
    });
    EXPECT_FALSE(asked);
}

}  // namespace

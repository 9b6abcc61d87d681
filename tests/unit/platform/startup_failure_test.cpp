#include "platform/qt/startup_failure.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the toolkit says when its platform plugins cannot start, as it says it.
const ToolkitMessage kNoPluginStarted{
    "default",
    "This application failed to start because no Qt platform plugin could be initialized. "
    "Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: xcb."};
const ToolkitMessage kXcbNotLoaded{
    "qt.qpa.plugin",
    "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found."};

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
            {":99", ""},
            "cannot connect to the X11 display :99"},
        ReasonCase{"WaylandDisplayNamedButUnreachable",
                   {{"qt.qpa.wayland", "Failed to create wl_display (No such file or directory)"},
                    {"qt.qpa.xcb", "could not connect to display "},
                    kNoPluginStarted},
                   {"", "wayland-7"},
                   "cannot connect to the Wayland display wayland-7"},
        ReasonCase{"BothNamedAndUnreachable",
                   {{"qt.qpa.wayland", "Failed to create wl_display (No such file or directory)"},
                    {"qt.qpa.xcb", "could not connect to display :3"},
                    kNoPluginStarted},
                   {":3", "wayland-7"},
                   "cannot connect to the X11 display :3 or the Wayland display wayland-7"},
        ReasonCase{"WaylandAskedForWithNothingSet",
                   {{"qt.qpa.wayland", "Failed to create wl_display (No such file or directory)"},
                    kNoPluginStarted},
                   {},
                   "no X11 or Wayland display is available"},
        // Other failures are the toolkit's own to explain, also where a display is set.
        ReasonCase{"UnknownPlatform",
                   {{"default", "QStandardPaths: XDG_RUNTIME_DIR not set"},
                    {"qt.qpa.plugin", "Could not find the Qt platform plugin \"foo\" in \"\""},
                    kNoPluginStarted},
                   {":0", ""},
                   "Could not find the Qt platform plugin \"foo\" in \"\""},
        ReasonCase{"OnlyTheFatalMessage",
                   {kNoPluginStarted},
                   {":0", ""},
                   "This application failed to start because no Qt platform plugin could be "
                   "initialized. Reinstalling the application may fix this problem."}),
    [](const testing::TestParamInfo<ReasonCase>& tested) {
        return std::string(tested.param.name);
    });

}  // namespace

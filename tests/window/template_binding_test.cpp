// A wrapper bound to an ID its template lacks would leave its control blank for
// good: a mistake of the program's own, which debug builds stop on at once, naming
// the ID, and which release builds pass over silently.

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "resources/resource_ids.h"
#include "tests/window/modal_harness.h"

namespace {

constexpr int kNotInTheTemplate = 999;

class MisboundDialog final : public CDialog {
public:
    MisboundDialog() : CDialog(IDD_ABOUTBOX) {}
    CStatic missing;

protected:
    void DoDataExchange(CDataExchange* exchange) override {
        CDialog::DoDataExchange(exchange);
        DDX_Control(exchange, kNotInTheTemplate, missing);
    }
};

#ifdef NDEBUG
TEST(TemplateBinding, AnIdTheTemplateLacksIsPassedOverInReleaseBuilds) {
    MisboundDialog dialog;
    EXPECT_EQ(RunModal(dialog, [](DialogWindow&) {}), kLeftOpenByTest);
    EXPECT_EQ(dialog.missing.m_hWnd, nullptr);
}
#else
TEST(TemplateBindingDeathTest, AnIdTheTemplateLacksStopsDebugBuildsNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MisboundDialog dialog;
            RunModal(dialog, [](DialogWindow&) {});
        },
        "DDX_Control: the dialog has no control 999");
}
#endif

}  // namespace

#include <QImage>
#include <QPixmap>

#include "resources/resource_ids.h"
#include "tests/window/main_window_fixture.h"
#include "ui/minimized_icon.h"

namespace {

struct OriginCase {
    const char* name;
    RECT client;
    POINT expected;
};

TEST(MinimizedIconOriginTest, CentresWithHalvesRoundedTowardZero) {
    const OriginCase cases[] = {
        {"even room", {0, 0, 64, 64}, {16, 16}},
        {"odd room rounds up by the +1", {0, 0, 65, 33}, {17, 1}},
        {"exactly the icon", {0, 0, 32, 32}, {0, 0}},
        {"smaller than the icon, toward zero", {0, 0, 10, 0}, {-10, -15}},
    };
    for (const OriginCase& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT origin = MinimizedIconOrigin(c.client, 32, 32);
        EXPECT_EQ(origin.x, c.expected.x);
        EXPECT_EQ(origin.y, c.expected.y);
    }
}

// While minimized the window paints only its icon, centred in the client area: in one
// of 101 by 65 pixels the 32-pixel icon's corner is at (35, 17).
TEST_F(MainWindowTest, PaintsTheIconCentredWhileMinimized) {
    constexpr QSize kClient(101, 65);
    constexpr QPoint kCorner(35, 17);
    Run([&](DialogWindow& window) {
        window.setFixedSize(kClient);
        window.showMinimized();
        ASSERT_TRUE(WaitUntil([&] { return m_dialog.IsIconic(); }));
        // The window's own paint, without its children: a minimized window shows none.
        const qreal ratio = window.devicePixelRatioF();
        if (ratio != 1.0) {
            // At other ratios the toolkit rescales the icon's images while drawing.
            GTEST_SKIP() << "compared pixel for pixel at device pixel ratio 1 only";
        }
        QImage painted(window.size() * ratio, QImage::Format_ARGB32);
        painted.setDevicePixelRatio(ratio);
        window.render(&painted, {}, {}, QWidget::DrawWindowBackground);
        const QImage icon = window.windowIcon()
                                .pixmap(QSize(32, 32), ratio)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(window.size(), kClient);
        const int x = kCorner.x();
        const int y = kCorner.y();
        ASSERT_GE(painted.width(), x + icon.width());
        // The icon's opaque pixels are at their place in the paint.
        int matching = 0;
        int opaque = 0;
        for (int row = 0; row < icon.height(); ++row) {
            for (int column = 0; column < icon.width(); ++column) {
                const QRgb expected = icon.pixel(column, row);
                if (qAlpha(expected) == 255) {
                    ++opaque;
                    matching += painted.pixel(x + column, y + row) == expected ? 1 : 0;
                }
            }
        }
        ASSERT_GT(opaque, icon.width() * icon.height() / 4);
        EXPECT_EQ(matching, opaque);
        window.showNormal();
        EXPECT_TRUE(WaitUntil([&] { return !m_dialog.IsIconic(); }));
    });
}

}  // namespace

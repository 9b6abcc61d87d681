#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/qt/caption_font.h"

namespace {

QFont DialogFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    return font;
}

// Whole pixels `text` takes drawn as it is at `points`: its advance, or its ink
// where that reaches further.
int PixelsAt(double points, const QString& text, const QPaintDevice& device) {
    QFont font = DialogFont();
    font.setPointSizeF(points);
    const QFontMetricsF metrics(font, &device);
    return static_cast<int>(
        std::ceil(std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right())));
}

// One size for all the captions: the largest half-point step at which each ends a
// pixel short of its room; the dialog's own size when they fit there; never more
// than two points down.
TEST(CaptionFontTest, TheLargestStepAtWhichEveryCaptionEndsAPixelInside) {
    const QImage device(1, 1, QImage::Format_RGB32);
    const QString caption = QStringLiteral("Headlights");
    const int atSize = PixelsAt(8, caption, device);
    const int halfDown = PixelsAt(7.5, caption, device);
    ASSERT_LT(halfDown, atSize) << "half a point smaller is narrower";
    struct Case {
        const char* name;
        std::vector<CaptionRoom> captions;
        double expected;
    };
    const Case cases[] = {
        {"a pixel to spare", {{caption, atSize + 1}}, 8.0},
        {"touching the end of its area is too wide", {{caption, atSize}}, 7.5},
        {"the narrowest room decides for all",
         {{QStringLiteral("KM"), 100}, {caption, halfDown + 1}, {caption, atSize + 10}},
         7.5},
        {"the access key's mark takes no room", {{QStringLiteral("&Headlights"), atSize + 1}}, 8.0},
        {"\"&&\" is one \"&\"", {{QStringLiteral("A&&B"), PixelsAt(8, "A&B", device) + 1}}, 8.0},
        {"never fits: the smallest allowed", {{caption, 1}}, 8.0 - kCaptionMostPointsSmaller},
        {"nothing to fit", {}, 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont fitted = FitCaptionFont(DialogFont(), c.captions, device);
        EXPECT_EQ(fitted.pointSizeF(), c.expected);
        EXPECT_EQ(fitted.family(), DialogFont().family());
    }
}

}  // namespace

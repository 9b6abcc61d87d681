#include <qpa/qplatformbackingstore.h>
#include <QBackingStore>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <QtMath>
#include <cstdlib>
#include <optional>

#include "resources/resource_ids.h"
#include "tests/window/main_window_fixture.h"

namespace {

const QString kAboutCaption = QStringLiteral("About Dashmere");

// The realistic texts must show whole at the window's own fonts and rectangles, at
// every device pixel ratio the suite runs under; a longer one is visibly elided.
TEST_F(MainWindowTest, RealisticTextsFitWhole) {
    Run([&](DialogWindow& window) {
        Send(RealisticPacket());
        ASSERT_TRUE(WaitForTime(window, 12345678));
        const char* const expected[] = {
            "Time: 12345678 ms",   "Car: ABCD",
            "Gear: 255",           "Speed: 287.654315 kmh",
            "RPM: 18000.000000",   "Turbo: -0.953125 BAR",
            "Fuel: 100.000000 %",  "Engine: 104.250000 C",
            "Oil: 10.500000 BAR",  "Throttle: 100.000000 %",
            "Brake: 100.000000 %", "Clutch: 100.000000 %",
        };
        std::printf("device pixel ratio %.2f, static font %s %.1fpt\n", window.devicePixelRatioF(),
                    qPrintable(StaticAt(window, kTimeText).font().family()),
                    StaticAt(window, kTimeText).font().pointSizeF());
        for (std::size_t i = 0; i < kTextIds.size(); ++i) {
            StaticText& text = StaticAt(window, kTextIds[i]);
            SCOPED_TRACE(expected[i]);
            EXPECT_EQ(text.Text(), expected[i]);
            EXPECT_FALSE(text.IsElided());
            EXPECT_EQ(text.ShownText(), text.Text());
            EXPECT_LE(text.ShownWidth(), text.width());
            // The toolkit's own measure of the text agrees that it fits.
            const QFontMetrics metrics(text.font());
            EXPECT_LE(metrics.horizontalAdvance(text.Text()), text.width());
            EXPECT_LE(metrics.height(), text.height());
        }
    });
}

TEST_F(MainWindowTest, LongerTextIsElidedWithTheWholeTextAtHand) {
    GaugePacket packet = RealisticPacket();
    packet.RPM = 3.0e38F;
    Run([&](DialogWindow& window) {
        Send(packet);
        ASSERT_TRUE(WaitForTime(window, packet.Time));
        StaticText& rpm = StaticAt(window, 1006);
        const QString whole = "RPM: 300000000549775575777803994281145270272.000000";
        EXPECT_EQ(rpm.Text(), whole);
        EXPECT_TRUE(rpm.IsElided());
        EXPECT_EQ(rpm.toolTip(), whole);
        EXPECT_EQ(AccessibleName(rpm), whole);

        // What is painted is the text's head and an ellipsis, on one line inside the
        // control, and as much of the head as fits.
        const QString shown = rpm.ShownText();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
        EXPECT_TRUE(whole.startsWith(shown.chopped(1)));
        const QChar next = whole.at(shown.size() - 1);
        EXPECT_GT(rpm.ShownWidth() + rpm.fontMetrics().horizontalAdvance(next), rpm.width())
            << "one more character would have fitted";
        EXPECT_LE(rpm.ShownWidth(), rpm.width());

        // Back to a short value: no ellipsis and no tooltip.
        Send(RealisticPacket());
        ASSERT_TRUE(WaitUntil([&] { return !rpm.IsElided(); }));
        EXPECT_TRUE(rpm.toolTip().isEmpty());
    });
}

// Every caption and text must show whole in whatever face the desktop's sans-serif
// is. CTest runs these with each common face made the default through a private
// fontconfig file (DASHMERE_TEST_SANS names it), also with the readout's condensed
// face hidden (DASHMERE_TEST_HIDDEN_FACE), at every device pixel ratio.

// The face the run was set up with is the one in use: a face that is not installed
// would silently test the system's default instead.
void ExpectTheFacesOfTheRun(DialogWindow& window) {
    const QString sans = qEnvironmentVariable("DASHMERE_TEST_SANS");
    if (!sans.isEmpty()) {
        EXPECT_EQ(QFontInfo(window.font()).family(), sans) << "is the face installed?";
    }
    const QString hidden = qEnvironmentVariable("DASHMERE_TEST_HIDDEN_FACE");
    if (!hidden.isEmpty()) {
        EXPECT_NE(QFontInfo(window.Fonts().staticText).family(), hidden);
    }
}

// What the display gets of the whole window, in device pixels.
QImage WindowPixels(QWidget& window) {
    QCoreApplication::sendPostedEvents();
    window.repaint();
    return window.backingStore()->handle()->toImage();
}

// The device pixels `logical`, in the window's coordinates, touches.
// The device columns and rows wholly inside `logical`: at a fractional ratio the
// edge columns are shared with the neighbours, whose ink may stand there.
QRect InnerDevicePixels(const QRect& logical, qreal ratio) {
    const int left = qCeil(logical.left() * ratio);
    const int top = qCeil(logical.top() * ratio);
    return {left, top, qFloor((logical.right() + 1) * ratio) - left,
            qFloor((logical.bottom() + 1) * ratio) - top};
}

QRect DevicePixels(const QRect& logical, qreal ratio) {
    const int left = qFloor(logical.left() * ratio);
    const int top = qFloor(logical.top() * ratio);
    return {left, top, qCeil((logical.right() + 1) * ratio) - left,
            qCeil((logical.bottom() + 1) * ratio) - top};
}

// The first and last columns of `area` in `image` that hold ink: a pixel clearly
// unlike `background`.
struct InkColumns {
    int first = -1;
    int last = -1;
};
std::optional<InkColumns> InkIn(const QImage& image, const QRect& area, QColor background) {
    constexpr int kClearly = 48;  // of 255, in any channel
    std::optional<InkColumns> ink;
    const QRect inside = area & image.rect();
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - background.red()) > kClearly ||
                std::abs(pixel.green() - background.green()) > kClearly ||
                std::abs(pixel.blue() - background.blue()) > kClearly) {
                if (!ink) {
                    ink = InkColumns{x, x};
                }
                ink->last = x;
                break;
            }
        }
    }
    return ink;
}

QRect InWindow(QWidget& control, const QRect& rect) {
    return rect.translated(control.mapTo(control.window(), QPoint(0, 0)));
}

TEST_F(MainWindowTest, CaptionTextsFitWholeBesideTheirMarks) {
    Run([&](DialogWindow& window) {
        ExpectTheFacesOfTheRun(window);
        const qreal ratio = window.devicePixelRatioF();
        const QImage shown = WindowPixels(window);
        const QColor background = window.palette().color(QPalette::Window);
        const QFont caption = BoxAt(window, kHeadlights).font();
        std::printf("device pixel ratio %.2f, dialog font %s %.1fpt, captions %.1fpt\n", ratio,
                    qPrintable(QFontInfo(window.font()).family()), window.font().pointSizeF(),
                    caption.pointSizeF());
        // The desktop's face, as large as fits: one size for all, at most two points down.
        EXPECT_EQ(QFontInfo(caption).family(), QFontInfo(window.font()).family());
        EXPECT_LE(caption.pointSizeF(), window.font().pointSizeF());
        EXPECT_GE(caption.pointSizeF(), window.font().pointSizeF() - 2);
        QFont larger = caption;
        larger.setPointSizeF(caption.pointSizeF() + 0.5);
        const QFontMetricsF largerMetrics(larger, &window);
        bool largerCutsOne = false;

        for (const auto& [mark, id] : kMarkControls) {
            CheckBox& box = BoxAt(window, id);
            const QString text = box.text();
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(box.font(), caption);
            const QRect area = box.CaptionArea();
            ASSERT_FALSE(area.isEmpty());
            const QFontMetricsF metrics(box.font(), &box);
            // The style cuts a text wider than its area at the area's end.
            EXPECT_LE(metrics.horizontalAdvance(text), area.width());
            EXPECT_LE(metrics.tightBoundingRect(text).right(), area.width());
            largerCutsOne = largerCutsOne ||
                            largerMetrics.boundingRect(text).right() + 1 > area.width() ||
                            largerMetrics.horizontalAdvance(text) > area.width();

            // On the screen: the caption's ink is all the ink the caption needs, drawn
            // alone as the style draws it, unclipped, at the same place; and it ends
            // inside the control.
            const QRect pixels = DevicePixels(InWindow(box, area), ratio);
            const std::optional<InkColumns> ink = InkIn(shown, pixels, background);
            QImage alone(shown.size(), QImage::Format_ARGB32_Premultiplied);
            alone.setDevicePixelRatio(ratio);
            alone.fill(Qt::white);
            {
                QPainter painter(&alone);
                painter.setFont(box.font());
                QRect unbounded = InWindow(box, area);
                unbounded.setRight(window.width() * 4);
                QPalette black = box.palette();
                black.setColor(QPalette::WindowText, Qt::black);
                box.style()->drawItemText(&painter, unbounded,
                                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                                          black, true, text, QPalette::WindowText);
            }
            QRect needed = pixels;
            needed.setRight(alone.width() - 1);
            const std::optional<InkColumns> whole = InkIn(alone, needed, Qt::white);
            ASSERT_TRUE(ink.has_value());
            ASSERT_TRUE(whole.has_value());
            EXPECT_GE(ink->last, whole->last - 1) << "the caption's end is cut off";
            EXPECT_LT(whole->last, DevicePixels(InWindow(box, box.rect()), ratio).right())
                << "the caption needs more than its control";
        }
        if (caption.pointSizeF() < window.font().pointSizeF()) {
            EXPECT_TRUE(largerCutsOne) << "half a point larger would fit as well";
        }
    });
}

// The widest text of each line, "#" standing for a digit: with every digit in every
// place, faces whose digits differ in width show their widest.
struct LongestText {
    int id;
    const char* pattern;
};
constexpr LongestText kLongestTexts[] = {
    {1002, "Time: -########## ms"},
    {1002, "Time: -2147483648 ms"},
    {1003, "Car: WWWW"},
    {1003, "Car: \xC3\x86\xC3\x86\xC3\x86\xC3\x86"},
    {1004, "Gear: ###"},
    {1005, "Speed: ###.###### kmh"},
    {1006, "RPM: #####.######"},
    {1007, "Turbo: -#.###### BAR"},
    {1008, "Fuel: ###.###### %"},
    {1009, "Engine: ###.###### C"},
    {1010, "Oil: ##.###### BAR"},
    {1011, "Throttle: ###.###### %"},
    {1012, "Brake: ###.###### %"},
    {1013, "Clutch: ###.###### %"},
};

// Whether `text`, shown by the static text `control`, is shown whole: not elided,
// and no ink cut at the control's edge.
void ExpectShownWhole(StaticText& control, const QString& text) {
    SCOPED_TRACE(text.toStdString());
    control.SetText(text);
    EXPECT_FALSE(control.IsElided());
    EXPECT_EQ(control.ShownText(), text);
    QWidget& window = *control.window();
    const qreal ratio = window.devicePixelRatioF();
    const QRect pixels = InnerDevicePixels(InWindow(control, control.rect()), ratio);
    const std::optional<InkColumns> ink =
        InkIn(WindowPixels(window), pixels, control.palette().color(QPalette::Window));
    ASSERT_TRUE(ink.has_value());
    EXPECT_LT(ink->last, pixels.right()) << "ink reaches the control's edge";
}

TEST_F(MainWindowTest, LongestReadoutTextsFitWhole) {
    Run([&](DialogWindow& window) {
        ExpectTheFacesOfTheRun(window);
        std::printf("static texts %s %.1fpt\n",
                    qPrintable(QFontInfo(window.Fonts().staticText).family()),
                    window.Fonts().staticText.pointSizeF());
        for (const LongestText& longest : kLongestTexts) {
            const QString pattern = QString::fromUtf8(longest.pattern);
            for (char digit = '0'; digit <= '9'; ++digit) {
                ExpectShownWhole(StaticAt(window, longest.id),
                                 QString(pattern).replace(u'#', QChar(digit)));
                if (!pattern.contains(u'#')) {
                    break;
                }
            }
        }
    });
}

TEST_F(MainWindowTest, AboutBoxTextsFitWhole) {
    Run([&](DialogWindow&) {
        bool checked = false;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(WaitUntil([] { return FindDialogWindow(kAboutCaption) != nullptr; }));
            DialogWindow& about = *FindDialogWindow(kAboutCaption);
            ASSERT_TRUE(WaitUntil([&] { return about.windowHandle()->isExposed(); }));
            ExpectTheFacesOfTheRun(about);
            int texts = 0;
            for (WindowImpl* control : about.Controls()) {
                if (auto* text = dynamic_cast<StaticText*>(&control->Widget())) {
                    ExpectShownWhole(*text, text->Text());
                    ++texts;
                } else if (auto* button = dynamic_cast<PushButton*>(&control->Widget())) {
                    SCOPED_TRACE(button->text().toStdString());
                    const QFontMetricsF metrics(button->font(), button);
                    EXPECT_LE(metrics.horizontalAdvance(button->text()),
                              button->CaptionArea().width());
                    EXPECT_LE(metrics.boundingRect(button->text()).right(),
                              button->CaptionArea().width());
                }
            }
            EXPECT_EQ(texts, 2) << "the name and version, and the copyright line";
            checked = true;
            about.close();
        });
        m_dialog.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
        EXPECT_TRUE(checked);
    });
}

}  // namespace

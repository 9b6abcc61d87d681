#include <qpa/qplatformbackingstore.h>
#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QtMath>
#include <functional>
#include <memory>

#include "tests/window/main_window_fixture.h"

namespace {

// What the window shows of `control`, as the display gets it: the backing store's
// pixels wholly inside the control.
QImage Shown(QWidget& control) {
    QCoreApplication::sendPostedEvents();  // the pending repaints
    QWidget& window = *control.window();
    const qreal ratio = window.devicePixelRatioF();
    const QRectF area(control.mapTo(&window, QPoint(0, 0)), control.size());
    const QPoint topLeft(qCeil(area.left() * ratio), qCeil(area.top() * ratio));
    const QPoint bottomRight(qFloor(area.right() * ratio) - 1, qFloor(area.bottom() * ratio) - 1);
    return window.backingStore()->handle()->toImage().copy(QRect(topLeft, bottomRight));
}

// Sets `control` up with `before` and draws it whole, then changes it with `after`,
// which repaints only part of it: the window must then show exactly what drawing the
// whole control again shows.
void ExpectPartShowsTheWhole(QWidget& control, const std::function<void()>& before,
                             const std::function<void()>& after) {
    before();
    control.repaint();
    after();
    const QImage partly = Shown(control);
    control.repaint();
    EXPECT_EQ(partly, Shown(control));
}

// Collects the rectangles a widget is asked to paint.
class PaintedAreas : public QObject {
public:
    explicit PaintedAreas(QWidget& widget) { widget.installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted |= static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

struct TextChange {
    const char* what;
    const char16_t* before;
    const char16_t* after;
};

// A text control draws only the part of a line that changed; what the window then
// shows must be exactly what drawing the whole line again shows.
TEST_F(MainWindowTest, RepaintOfAChangedTailShowsTheWholeNewLine) {
    const QString tooLong = QStringLiteral("RPM: 300000000549775575777803994281145270272.000000");
    const TextChange changes[] = {
        {"last digit", u"Speed: 287.654315 kmh", u"Speed: 287.654316 kmh"},
        {"digits of another width", u"Speed: 287.654315 kmh", u"Speed: 1287.654315 kmh"},
        {"the unit only", u"Oil: 10.500000 BAR", u"Oil: 10.500000 bar"},
        {"shorter", u"RPM: 18000.000000", u"RPM: 900.000000"},
        {"longer", u"Gear: 1", u"Gear: 255"},
        {"ink left of the cell", u"Car: ABCD", u"Car: jjjj"},
        {"beyond Latin-1", u"Car: \u0192\u0192", u"Car: \u0444\u0444"},
        {"from nothing", u"", u"Time: 1 ms"},
        {"to nothing", u"Time: 1 ms", u""},
        {"same text", u"Car: ABCD", u"Car: ABCD"},
    };
    Run([&](DialogWindow& window) {
        StaticText& text = StaticAt(window, 1003);  // the car
        const auto expectWholeLineShown = [&](const QString& before, const QString& after) {
            ExpectPartShowsTheWhole(
                text, [&] { text.SetText(before); }, [&] { text.SetText(after); });
            EXPECT_EQ(text.Text(), after);
        };
        for (const TextChange& change : changes) {
            SCOPED_TRACE(change.what);
            expectWholeLineShown(QString::fromUtf16(change.before),
                                 QString::fromUtf16(change.after));
        }
        {
            SCOPED_TRACE("into and out of an elided line");
            expectWholeLineShown(QStringLiteral("RPM: 1.000000"), tooLong);
            expectWholeLineShown(tooLong, QStringLiteral("RPM: 1.000000"));
            expectWholeLineShown(tooLong, tooLong + QStringLiteral("1"));
        }
    });
}

TEST_F(MainWindowTest, RepaintOfAChangedTailLeavesWhatStays) {
    Run([&](DialogWindow& window) {
        StaticText& text = StaticAt(window, 1005);  // the speed
        text.SetText(QStringLiteral("Speed: 287.654315 kmh"));
        Shown(text);
        PaintedAreas areas(text);
        text.SetText(QStringLiteral("Speed: 287.654316 kmh"));
        Shown(text);
        const QRect painted = areas.painted.boundingRect();
        ASSERT_FALSE(painted.isEmpty());
        const QFontMetricsF metrics(text.font());
        EXPECT_GE(painted.left(), metrics.horizontalAdvance(QStringLiteral("Speed: 287.6543")))
            << "the label and the digits before the change are not drawn again";
        EXPECT_LE(painted.right() + 1,
                  metrics.horizontalAdvance(QStringLiteral("Speed: 287.654316")) + 3)
            << "nor the unit after them";

        areas.painted = QRegion();
        text.SetText(text.Text());
        Shown(text);
        EXPECT_TRUE(areas.painted.isEmpty()) << "the same text draws nothing";
    });
}

// A new mark repaints the box's mark only; the window must then show what drawing
// the whole box shows, with the focus frame and without, either way round.
TEST_F(MainWindowTest, RepaintOfAChangedMarkShowsTheWholeNewBox) {
    Run([&](DialogWindow& window) {
        for (const int id : kMarkIds) {
            CheckBox& box = BoxAt(window, id);
            ASSERT_TRUE(box.MarkDrawnAlone().has_value()) << id;
            for (const bool focused : {false, true}) {
                if (focused) {
                    const QImage unfocused = Shown(box);
                    box.setFocus(Qt::TabFocusReason);
                    window.setAttribute(Qt::WA_KeyboardFocusChange);  // as a Tab press does
                    box.repaint();
                    ASSERT_NE(Shown(box), unfocused) << "the focus frame is drawn";
                }
                for (const int mark : {BST_CHECKED, BST_UNCHECKED}) {
                    SCOPED_TRACE(testing::Message() << "box " << id << (focused ? ", focused" : "")
                                                    << ", mark " << mark);
                    ExpectPartShowsTheWhole(
                        box,
                        [&] { box.SetCheck(mark == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); },
                        [&] { box.SetCheck(mark); });
                    EXPECT_EQ(box.Check(), mark);
                }
            }
        }
    });
}

// A box shows the same few marks again and again. Each time, the window must show
// what drawing the whole box shows, also when the box's palette or focus has changed
// since that mark was last drawn.
TEST_F(MainWindowTest, RepaintOfAMarkShownBeforeShowsWhatDrawingItShows) {
    Run([&](DialogWindow& window) {
        CheckBox& box = BoxAt(window, 1016);  // "Full beam"
        const QPalette original = box.palette();
        QPalette recoloured = original;
        recoloured.setColor(QPalette::Base, QColor(0x20, 0x60, 0xA0));
        recoloured.setColor(QPalette::Text, QColor(0xF0, 0xE0, 0x10));
        const auto toggleRounds = [&](const char* what) {
            for (int round = 0; round < 3; ++round) {
                for (const int mark : {BST_CHECKED, BST_UNCHECKED}) {
                    SCOPED_TRACE(testing::Message()
                                 << what << ", round " << round << ", mark " << mark);
                    ExpectPartShowsTheWhole(
                        box,
                        [&] { box.SetCheck(mark == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); },
                        [&] { box.SetCheck(mark); });
                }
            }
        };
        toggleRounds("as the window starts");
        box.setPalette(recoloured);
        toggleRounds("recoloured");
        box.setFocus(Qt::TabFocusReason);
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        toggleRounds("recoloured and focused");
        box.setPalette(original);
        toggleRounds("focused");
        box.clearFocus();
    });
}

// Where the mark is comes from the style and is kept between datagrams; another
// style, size or label must move it.
TEST_F(MainWindowTest, RepaintOfAChangedMarkFollowsTheBoxsLook) {
    const std::unique_ptr<QStyle> otherStyle(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(otherStyle, nullptr);
    Run([&](DialogWindow& window) {
        CheckBox& box = BoxAt(window, 1017);  // "Shift light"
        const auto expectWholeBoxShown = [&] {
            ExpectPartShowsTheWhole(
                box, [&] { box.SetCheck(BST_UNCHECKED); }, [&] { box.SetCheck(BST_CHECKED); });
        };
        expectWholeBoxShown();
        const std::optional<QRect> before = box.MarkDrawnAlone();
        {
            SCOPED_TRACE("another style");
            box.setStyle(otherStyle.get());
            ASSERT_NE(box.MarkDrawnAlone(), before);
            expectWholeBoxShown();
        }
        {
            SCOPED_TRACE("right to left");
            box.setLayoutDirection(Qt::RightToLeft);
            expectWholeBoxShown();
        }
        {
            SCOPED_TRACE("another label");
            box.SetText(QStringLiteral("A much longer label than before"));
            expectWholeBoxShown();
        }
        box.setStyle(nullptr);
        box.setLayoutDirection(Qt::LeftToRight);
    });
}

TEST_F(MainWindowTest, RepaintOfAChangedMarkLeavesTheLabel) {
    Run([&](DialogWindow& window) {
        CheckBox& box = BoxAt(window, kHeadlights);
        Shown(box);
        PaintedAreas areas(box);
        box.SetCheck(BST_CHECKED);
        Shown(box);
        ASSERT_FALSE(areas.painted.isEmpty());
        QStyleOptionButton option;
        option.initFrom(&box);
        option.text = box.text();
        const QRect label = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
        EXPECT_FALSE(areas.painted.intersects(label)) << "the label is not drawn again";

        areas.painted = QRegion();
        box.SetCheck(BST_CHECKED);
        Shown(box);
        EXPECT_TRUE(areas.painted.isEmpty()) << "the same mark draws nothing";
    });
}

}  // namespace

// Dialog units to pixels, worked out by hand: the window layers place every
// control with these, and the window tests take them as given.

#include "platform/dialog_units.h"

#include <gtest/gtest.h>

#include "platform/dialog_template.h"

namespace {

struct MulDivCase {
    int a, b, c;
    int expected;
};

TEST(DialogUnitsTest, MulDivRoundsToTheNearestAndHalvesAwayFromZero) {
    const MulDivCase cases[] = {
        {0, 9, 8, 0},
        {13, 7, 4, 23},                // 22.75
        {11, 7, 4, 19},                // 19.25
        {7, 6, 4, 11},                 // 10.5
        {-7, 6, 4, -11},               // -10.5
        {-11, 7, 4, -19},              // -19.25
        {97, 15, 8, 182},              // 181.875
        {65536, 65536, 65536, 65536},  // the product needs more than 32 bits
    };
    for (const MulDivCase& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
    }
}

struct BaseUnitsCase {
    int widthOf52Letters, fontHeight;
    int expectedX, expectedY;
};

TEST(DialogUnitsTest, BaseUnitsAreTheRoundedAverageLetterWidthAndTheFontHeight) {
    const BaseUnitsCase cases[] = {
        {338, 15, 7, 15},  // 6.5 a letter: rounds up
        {337, 15, 6, 15},  // just under 6.5
        {312, 13, 6, 13},  // 6 exactly
        {390, 16, 8, 16},  // 7.5
    };
    for (const BaseUnitsCase& c : cases) {
        SCOPED_TRACE(c.widthOf52Letters);
        const DialogBaseUnits units = BaseUnitsFromFont(c.widthOf52Letters, c.fontHeight);
        EXPECT_EQ(units.x, c.expectedX);
        EXPECT_EQ(units.y, c.expectedY);
    }
}

struct MapCase {
    const char* name;
    RECT dialogUnits;
    DialogBaseUnits units;
    RECT expected;
};

// Each edge is scaled on its own, so a width in pixels is the difference of two
// rounded edges, not the rounded width.
TEST(DialogUnitsTest, MapDialogRectScalesEachEdgeByAQuarterAndAnEighthOfTheBaseUnits) {
    const MapCase cases[] = {
        {"a box at 7x15", DialogRect(166, 59, 73, 10), {7, 15}, {291, 111, 418, 129}},
        {"the same box at 6x13", DialogRect(166, 59, 73, 10), {6, 13}, {249, 96, 359, 112}},
        {"a window at the origin", DialogRect(0, 0, 325, 97), {7, 15}, {0, 0, 569, 182}},
        {"unit base units", DialogRect(4, 8, 4, 8), {1, 1}, {1, 1, 2, 2}},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT pixels = MapDialogRect(c.dialogUnits, c.units);
        EXPECT_EQ(pixels.left, c.expected.left);
        EXPECT_EQ(pixels.top, c.expected.top);
        EXPECT_EQ(pixels.right, c.expected.right);
        EXPECT_EQ(pixels.bottom, c.expected.bottom);
    }
}

TEST(DialogUnitsTest, DialogRectTakesAPositionAndASize) {
    const RECT r = DialogRect(166, 59, 73, 10);
    EXPECT_EQ(r.left, 166);
    EXPECT_EQ(r.top, 59);
    EXPECT_EQ(r.right, 239);
    EXPECT_EQ(r.bottom, 69);
}

}  // namespace

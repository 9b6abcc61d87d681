// Dialog units to pixels, worked out by hand: the window layers place every
// control with these, and the window tests take them as given. The Wine end-to-end
// test checks the same two rules against the dialog manager itself.

#include "platform/dialog_units.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/dialog_template.h"
#include "tests/support/map_dialog_rect_edges.h"

// A rectangle in a failure message: its four edges.
static void PrintTo(const RECT& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

struct ScaleCase {
    int a, b, c;
    int expected;
};

TEST(DialogUnitsTest, ScalingRoundsToTheNearestAndHalvesAwayFromZero) {
    const ScaleCase cases[] = {
        {0, 9, 8, 0},
        {13, 7, 4, 23},                // 22.75
        {11, 7, 4, 19},                // 19.25
        {7, 6, 4, 11},                 // 10.5
        {-7, 6, 4, -11},               // -10.5
        {-11, 7, 4, -19},              // -19.25
        {97, 15, 8, 182},              // 181.875
        {65536, 65536, 65536, 65536},  // the product needs more than 32 bits
    };
    for (const ScaleCase& c : cases) {
        EXPECT_EQ(ScaleRounded(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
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
    RECT templateItem;  // position and size each scaled
    RECT mappedEdges;   // each edge scaled
};

// Where the two roundings fall differently the rules part by a pixel, either way. The
// control rows give both rules the same answer: a rectangle at the origin, a box
// whose roundings agree, and base units of one pixel.
TEST(DialogUnitsTest, ATemplateItemScalesItsSizeAndMapDialogRectItsEdges) {
    // clang-format off
    const MapCase cases[] = {
        {"control: a window at the origin",     DialogRect(0, 0, 325, 97),    {7, 15},
         {0, 0, 569, 182},    {0, 0, 569, 182}},
        {"control: a box at 6x13",              DialogRect(166, 59, 73, 10),  {6, 13},
         {249, 96, 359, 112}, {249, 96, 359, 112}},
        {"control: unit base units",            DialogRect(4, 8, 4, 8),       {1, 1},
         {1, 1, 2, 2},        {1, 1, 2, 2}},
        {"the same box at 7x15: size rounds up", DialogRect(166, 59, 73, 10), {7, 15},
         {291, 111, 419, 130}, {291, 111, 418, 129}},
        {"one unit at 6x13: 1.5 and 1.625 px",  DialogRect(1, 1, 1, 1),      {6, 13},
         {2, 2, 4, 4},        {2, 2, 3, 3}},
        {"the item narrower, and taller",       DialogRect(3, 3, 3, 3),      {7, 15},
         {5, 6, 10, 12},      {5, 6, 11, 11}},
    };
    // clang-format on
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TemplateItemRect(c.dialogUnits, c.units), c.templateItem);
        EXPECT_EQ(MapDialogRectEdges(c.dialogUnits, c.units), c.mappedEdges);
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

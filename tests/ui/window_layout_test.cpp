// The layout table scaled to a DPI: the rounding rule, each control's rectangle and the window's
// outer size, and what scaling must keep (the group around its controls, no two controls
// overlapping).
#include "ui/window_layout.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// The DPIs of Windows' scale settings from 100 % to 300 %.
constexpr int kScaleDpis[] = {96, 120, 144, 168, 192, 216, 240, 288};

// Each case expects the length times the DPI over 96, rounded to the nearest pixel: 7 at 144 is
// 10.5 and becomes 11, while -7 becomes -11, so a half goes away from zero rather than up.
TEST(WindowLayout, ALengthScalesToTheNearestPixelWithHalvesAwayFromZero) {
    struct Case {
        int length;
        int dpi;
        int scaled;
    };
    // The 72 DPI case checks that scaling below 100 % shrinks lengths and rounds the same way: 355
    // × 72 / 96 = 266.25, which becomes 266.
    const Case cases[] = {
        {643, 96, 643},  {643, 192, 1286}, {643, 144, 965},  // 964.5
        {7, 144, 11},                                        // 10.5
        {-7, 144, -11},  {1, 120, 1},                        // 1.25
        {2, 120, 3},                                         // 2.5
        {3, 120, 4},                                         // 3.75
        {418, 120, 523},                                     // 522.5
        {0, 288, 0},     {355, 72, 266},                     // 266.25, below 100 %
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaledToDpi(c.length, c.dpi), c.scaled) << c.length << " at " << c.dpi;
    }
}

// At kLayoutDpi every rectangle and the outer size must come back unchanged, so the scaling may
// add no rounding drift at that DPI.
TEST(WindowLayout, AtTheLayoutDpiEveryFigureIsTheTablesOwn) {
    for (const ControlDefinition& definition : kControls) {
        const Rect rect = controlRectAtDpi(definition.id, kLayoutDpi);
        EXPECT_EQ(rect.left, definition.rect.left) << definition.name;
        EXPECT_EQ(rect.top, definition.rect.top) << definition.name;
        EXPECT_EQ(rect.width, definition.rect.width) << definition.name;
        EXPECT_EQ(rect.height, definition.rect.height) << definition.name;
    }
    EXPECT_EQ(windowOuterWidthAtDpi(kLayoutDpi), kWindowOuterWidth);
    EXPECT_EQ(windowOuterHeightAtDpi(kLayoutDpi), kWindowOuterHeight);
}

// Left, top, width and height are each rounded separately, so at 144 DPI the top's 10.5 and the
// height's 532.5 both round up.
TEST(WindowLayout, EachFigureOfAControlIsScaledOnItsOwn) {
    const Rect list = controlRectAtDpi(ControlId::AccountList, 144);
    EXPECT_EQ(list.left, 9);
    EXPECT_EQ(list.top, 11);  // 10.5
    EXPECT_EQ(list.width, 750);
    EXPECT_EQ(list.height, 533);  // 532.5
    const Rect ipLabel = controlRectAtDpi(ControlId::IpLabel, 120);
    EXPECT_EQ(ipLabel.left, 15);
    EXPECT_EQ(ipLabel.top, 183);  // 182.5
    EXPECT_EQ(ipLabel.width, 125);
    EXPECT_EQ(ipLabel.height, 25);
    // At twice the DPI, everything is exactly twice as large.
    for (const ControlDefinition& definition : kControls) {
        const Rect doubled = controlRectAtDpi(definition.id, 2 * kLayoutDpi);
        EXPECT_EQ(doubled.left, 2 * definition.rect.left) << definition.name;
        EXPECT_EQ(doubled.top, 2 * definition.rect.top) << definition.name;
        EXPECT_EQ(doubled.width, 2 * definition.rect.width) << definition.name;
        EXPECT_EQ(doubled.height, 2 * definition.rect.height) << definition.name;
    }
    EXPECT_EQ(windowOuterWidthAtDpi(192), 1286);
    EXPECT_EQ(windowOuterHeightAtDpi(144), 627);
}

// The comparisons are strict, so two rectangles that only share an edge do not count as
// overlapping, and one with zero width or height never overlaps anything.
bool overlap(const Rect& a, const Rect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

TEST(WindowLayout, AtEveryScaleTheGroupHoldsItsControlsAndNoTwoControlsOverlap) {
    for (int dpi : kScaleDpis) {
        const Rect group = controlRectAtDpi(ControlId::EntryGroup, dpi);
        for (const ControlDefinition& definition : kControls) {
            const Rect rect = controlRectAtDpi(definition.id, dpi);
            // Controls in the group are checked against the group's width and height, not its left
            // and top, so their rectangles are measured inside the group.
            if (definition.inGroup) {
                EXPECT_GE(rect.left, 0) << definition.name << " at " << dpi;
                EXPECT_LE(rect.left + rect.width, group.width) << definition.name << " at " << dpi;
                EXPECT_LE(rect.top + rect.height, group.height) << definition.name << " at " << dpi;
            }
            for (const ControlDefinition& other : kControls) {
                // Only controls on the same side of the group are compared, since group members
                // and outside controls have different origins; each pair is checked in both
                // orders.
                if (&other != &definition && other.inGroup == definition.inGroup) {
                    EXPECT_FALSE(overlap(rect, controlRectAtDpi(other.id, dpi)))
                        << definition.name << " and " << other.name << " at " << dpi;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorvel

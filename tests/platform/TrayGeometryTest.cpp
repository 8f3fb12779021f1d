/*
 * Checks where tray pop-ups are anchored and how they are stacked. choose() picks between the tray
 * rectangle and the screen area, current() takes its rectangle from a registered source, and
 * clearOf() moves a new pop-up away from those already shown. Apart from the source, which is
 * shared static state, the results depend only on the rectangles passed in.
 */
#include "platform/TrayGeometry.h"

#include <gtest/gtest.h>

using platform::TrayGeometry;

TEST(TrayGeometryTest, ValidTrayRectangleWinsOverTheScreenArea)
{
    const QRect area(0, 0, 1920, 1040);
    // The tray rectangle starts at y 1040, just below the area, and still wins: it need not lie
    // inside.
    EXPECT_EQ(TrayGeometry::choose(QRect(1800, 1040, 24, 24), area), QRect(1800, 1040, 24, 24));
    EXPECT_EQ(TrayGeometry::choose(QRect(), area), area);
    // A position without a size is not a valid rectangle in Qt, so the area is used.
    EXPECT_EQ(TrayGeometry::choose(QRect(5, 5, 0, 0), area), area);
    EXPECT_EQ(TrayGeometry::choose(QRect(), QRect()), QRect());
}

TEST(TrayGeometryTest, RegisteredSourceIsAsked)
{
    TrayGeometry::setSource([] { return QRect(10, 20, 30, 40); });
    EXPECT_EQ(TrayGeometry::current(), QRect(10, 20, 30, 40));
    // The source is static and would otherwise stay registered for later tests.
    TrayGeometry::setSource(nullptr);
    // No screen in a core application: nothing valid to offer.
    EXPECT_FALSE(TrayGeometry::current().isValid());
}

// A pop-up stacks clear of those shown: away from the panel its tray is on,
// then in the next column towards the middle, else where the tray put it.
TEST(TrayGeometryTest, APopupStacksClearOfThoseShown)
{
    const QRect area(0, 0, 1920, 1050);
    // At y 905 a pop-up of height 145 ends exactly at the area's lower edge, 1050.
    const QSize size(200, 145);
    // Pop-ups stay this far apart.
    const int gap = TrayGeometry::StackGap;
    const auto at = [size](int x, int y) { return QRect(QPoint(x, y), size); };
    const struct
    {
        const char* what;
        QRect placed;
        QVector<QRect> shown;
        QRect area;
        // Stacking above gives the covered pop-up's top minus the height: 905 - 145 = 760, less
        // the gap. If that place meets another pop-up at 800, the step repeats from there: 800 -
        // 145 = 655, less the gap. In a full column x moves by the width instead: 1720 - 200 =
        // 1520, less the gap, with y as first placed.
        QPoint expected;
    } cases[] = {
        {"nothing shown", at(1720, 905), {}, area, QPoint(1720, 905)},
        {"one elsewhere", at(1720, 905), {at(0, 0)}, area, QPoint(1720, 905)},
        {"bottom panel: above", at(1720, 905), {at(1720, 905)}, area, QPoint(1720, 760 - gap)},
        {"above the highest it covers", at(1720, 905), {at(1720, 905), at(1700, 800)}, area, QPoint(1720, 655 - gap)},
        {"a taller one", at(1720, 905), {QRect(1720, 705, 200, 345)}, area, QPoint(1720, 560 - gap)},
        {"one just above: kept apart", at(1720, 905), {at(1720, 758)}, area, QPoint(1720, 613 - gap)},
        {"one just beside: kept apart", at(1720, 905), {at(1518, 905)}, area, QPoint(1720, 760 - gap)},
        {"top panel: below", at(1674, 30), {at(1674, 30)}, QRect(0, 30, 1920, 1050), QPoint(1674, 175 + gap)},
        {"left panel: above", at(40, 855), {at(40, 855)}, QRect(40, 0, 1880, 1080), QPoint(40, 710 - gap)},
        {"column full: the next one left",
         at(1720, 305),
         {at(1720, 305), at(1720, 150), at(1720, 0)},
         QRect(0, 0, 1920, 450),
         QPoint(1520 - gap, 305)},
        {"left panel, column full: the next one right",
         at(40, 305),
         {at(40, 305), at(40, 150), at(40, 0)},
         QRect(40, 0, 1880, 450),
         QPoint(240 + gap, 305)},
        {"no room anywhere: as placed", at(0, 0), {at(0, 0)}, QRect(0, 0, 200, 145), QPoint(0, 0)},
        {"no area known: above", at(1720, 905), {at(1720, 905)}, QRect(), QPoint(1720, 760 - gap)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrayGeometry::clearOf(c.placed, c.shown, c.area), c.expected) << c.what;
}

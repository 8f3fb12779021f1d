#include "platform/TrayGeometry.h"

#include <gtest/gtest.h>

using platform::TrayGeometry;

TEST(TrayGeometryTest, ValidTrayRectangleWinsOverTheScreenArea)
{
    const QRect area(0, 0, 1920, 1040);
    EXPECT_EQ(TrayGeometry::choose(QRect(1800, 1040, 24, 24), area), QRect(1800, 1040, 24, 24));
    EXPECT_EQ(TrayGeometry::choose(QRect(), area), area);
    EXPECT_EQ(TrayGeometry::choose(QRect(5, 5, 0, 0), area), area);
    EXPECT_EQ(TrayGeometry::choose(QRect(), QRect()), QRect());
}

TEST(TrayGeometryTest, RegisteredSourceIsAsked)
{
    TrayGeometry::setSource([] { return QRect(10, 20, 30, 40); });
    EXPECT_EQ(TrayGeometry::current(), QRect(10, 20, 30, 40));
    TrayGeometry::setSource(nullptr);
    // No screen in a core application: nothing valid to offer.
    EXPECT_FALSE(TrayGeometry::current().isValid());
}

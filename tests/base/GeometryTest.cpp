/*
 * Checks Rect and Point. Negative widths and heights count from the origin toward smaller
 * coordinates, and equality compares the stored doubles exactly without standardizing. contains
 * takes in only the minimum edges. A null rectangle is the identity of union and intersects
 * nothing. NaN or infinite values make a rectangle non-finite, and NaN never intersects. Symmetric
 * operations are checked in both argument orders.
 */
#include "base/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kavelo::Point;
using kavelo::Rect;

TEST(Geometry, NegativeSizesCountFromTheOtherEdge)
{
    // x 100 with width -40 spans 60 to 100, and y 50 with height -10 spans 40 to 50, giving the
    // standardized Rect(60, 40, 40, 10) and the midpoints 80 and 45.
    const Rect r(100, 50, -40, -10);
    EXPECT_EQ(r.standardized(), Rect(60, 40, 40, 10));
    EXPECT_EQ(r.minX(), 60);
    EXPECT_EQ(r.midX(), 80);
    EXPECT_EQ(r.maxX(), 100);
    EXPECT_EQ(r.minY(), 40);
    EXPECT_EQ(r.midY(), 45);
    EXPECT_EQ(r.maxY(), 50);
    EXPECT_EQ(r.width(), 40);
    EXPECT_EQ(r.height(), 10);
    // Equality is exact and does not standardize.
    EXPECT_NE(r, r.standardized());
    EXPECT_NE(Rect(0, 0, 800, 500), Rect(0, 0, 800.5, 500));
    // 0.1 + 0.2 is not exactly 0.3 as a double, so exact equality separates the last pair.
    EXPECT_EQ(Rect(0, 0, 0.1 + 0.2, 1), Rect(0, 0, 0.1 + 0.2, 1));
    EXPECT_NE(Rect(0, 0, 0.1 + 0.2, 1), Rect(0, 0, 0.3, 1));
}

TEST(Geometry, ContainsPointIncludesMinimumEdgesOnly)
{
    const Rect left(0, 0, 100, 100);
    const Rect right(100, 0, 100, 100);
    struct Case {
        Point p;
        bool inLeft;
        bool inRight;
    };
    // Edges are half-open: a point at x = 100 lies only in the right-hand rectangle, and y = 100
    // lies in neither.
    const Case cases[] = {
        { { 0, 0 }, true, false },
        { { 99.5, 99.5 }, true, false },
        { { 100, 50 }, false, true }, // on the seam: the right-hand rectangle
        { { 50, 100 }, false, false }, // on the bottom edge
        { { 200, 50 }, false, false },
        { { -0.001, 50 }, false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(left.contains(c.p), c.inLeft) << c.p.x << "," << c.p.y;
        EXPECT_EQ(right.contains(c.p), c.inRight) << c.p.x << "," << c.p.y;
    }
    // The negative sizes standardize to the span 0 to 100, so (0, 0) is the minimum corner and is
    // included.
    EXPECT_TRUE(Rect(100, 100, -100, -100).contains(Point { 0, 0 }));
    // A zero width gives the empty x span from 10 to 10, so no point is inside.
    EXPECT_FALSE(Rect(10, 10, 0, 5).contains(Point { 10, 12 }));
    EXPECT_FALSE(Rect::null().contains(Point { 0, 0 }));
}

TEST(Geometry, IntersectionUnionAndNull)
{
    const Rect a(0, 0, 100, 100);
    struct Case {
        Rect b;
        Rect intersection;
        bool intersects;
    };
    // Rectangles that touch at x = 100 give a zero-width but non-null intersection, while a 1-unit
    // gap gives null; (150, 150, -60, -60) spans 90 to 150 and overlaps a on 90 to 100.
    const Case cases[] = {
        { Rect(50, 50, 100, 100), Rect(50, 50, 50, 50), true },
        { Rect(10, 10, 20, 20), Rect(10, 10, 20, 20), true },
        { Rect(100, 0, 50, 50), Rect(100, 0, 0, 50), true }, // touching edges: zero width, not null
        { Rect(101, 0, 50, 50), Rect::null(), false },
        { Rect(150, 150, -60, -60), Rect(90, 90, 10, 10), true },
        { Rect::null(), Rect::null(), false },
    };
    for (const auto& c : cases) {
        const Rect i = a.intersection(c.b);
        EXPECT_EQ(i.isNull(), c.intersection.isNull());
        if (!c.intersection.isNull()) {
            EXPECT_EQ(i, c.intersection);
        }
        EXPECT_EQ(a.intersects(c.b), c.intersects);
        EXPECT_EQ(c.b.intersects(a), c.intersects);
    }

    EXPECT_TRUE(Rect::null().isNull());
    EXPECT_TRUE(Rect::null().isEmpty());
    EXPECT_FALSE(Rect::null().isFinite());
    EXPECT_TRUE(Rect(5, 5, 0, 10).isEmpty());
    EXPECT_FALSE(Rect(5, 5, 0, 10).isNull());

    // Null is the identity of union; an empty but non-null rectangle takes part.
    EXPECT_EQ(Rect::null().unionWith(a), a);
    EXPECT_EQ(a.unionWith(Rect::null()), a);
    // The second rectangle spans x 180 to 200 and y -10 to -5, so the union covers x 0 to 200 and
    // y -10 to 100, which is Rect(0, -10, 200, 110).
    EXPECT_EQ(a.unionWith(Rect(200, -10, -20, 5)), Rect(0, -10, 200, 110));
    // A zero-size rectangle is not null, so its corner at (300, 300) still stretches the union.
    EXPECT_EQ(a.unionWith(Rect(300, 300, 0, 0)), Rect(0, 0, 300, 300));
}

TEST(Geometry, ContainsRectOffsetInset)
{
    const Rect a(0, 0, 100, 100);
    EXPECT_TRUE(a.contains(a));
    EXPECT_TRUE(a.contains(Rect(10, 10, 90, 90)));
    // (100, 100, -50, -50) spans 50 to 100 on each axis, inside a.
    EXPECT_TRUE(a.contains(Rect(100, 100, -50, -50)));
    // 10 + 91 reaches 101, one unit past a's right edge.
    EXPECT_FALSE(a.contains(Rect(10, 10, 91, 10)));
    EXPECT_FALSE(a.contains(Rect::null()));
    EXPECT_FALSE(Rect::null().contains(a));

    // (10, 10, -10, 20) covers x 0 to 10; moving it by (5, -5) gives the standardized Rect(5, 5,
    // 10, 20).
    EXPECT_EQ(Rect(10, 10, -10, 20).offsetBy(5, -5), Rect(5, 5, 10, 20));
    EXPECT_TRUE(Rect::null().offsetBy(1, 1).isNull());
    EXPECT_EQ(a.insetBy(1, 2), Rect(1, 2, 98, 96));
    EXPECT_EQ(a.insetBy(-1, -1), Rect(-1, -1, 102, 102));
    // Insetting by exactly half the size leaves zero size; one unit more than half makes the
    // result null.
    EXPECT_EQ(a.insetBy(50, 50), Rect(50, 50, 0, 0));
    EXPECT_TRUE(a.insetBy(51, 0).isNull());
}

TEST(Geometry, Finiteness)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(Rect(1, 2, 3, 4).isFinite());
    EXPECT_FALSE(Rect(nan, 2, 3, 4).isFinite());
    EXPECT_FALSE(Rect(1, 2, 3, -inf).isFinite());
    EXPECT_FALSE((Point { inf, 0 }).isFinite());
    // NaN never intersects.
    EXPECT_FALSE(Rect(0, 0, 10, 10).intersects(Rect(nan, 0, 10, 10)));
}

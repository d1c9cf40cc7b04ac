#pragma once

namespace kavelo {

// A point in global coordinates (points; origin at the top left of the primary display).
struct Point {
    double x = 0;
    double y = 0;

    bool isFinite() const;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    bool isFinite() const;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

// A rectangle with the platform's rectangle rules:
// - A negative width or height counts from the other edge: standardized() flips it so that the
//   origin is the minimum corner, and every accessor below reads the standardized rectangle.
// - The null rectangle (Rect::null(), origin at +infinity) is what intersecting two disjoint
//   rectangles gives. It is empty, contains nothing, intersects nothing and is the identity of
//   unionWith(). Offsetting or insetting it leaves it null.
// - contains(Point) includes the minimum edges and excludes the maximum ones, so a point on the
//   seam between two side-by-side rectangles belongs to the right-hand one.
// - Two rectangles that only touch along an edge intersect: their intersection is a rectangle of
//   zero width (or height), which is empty but not null. A NaN anywhere gives no intersection.
// - operator== compares the four numbers exactly, with no tolerance and no standardizing.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size)
        : origin(origin)
        , size(size)
    {
    }
    constexpr Rect(double x, double y, double width, double height)
        : origin { x, y }
        , size { width, height }
    {
    }

    static Rect null();

    Rect standardized() const;

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    double width() const; // of the standardized rectangle: never negative
    double height() const;

    bool isNull() const;
    // Null, or zero width or height.
    bool isEmpty() const;
    // All four numbers finite (the null rectangle is not).
    bool isFinite() const;

    bool contains(Point point) const;
    // Every point of `other` lies within this rectangle, edges included. False when either is null.
    bool contains(const Rect& other) const;
    bool intersects(const Rect& other) const;
    Rect intersection(const Rect& other) const;
    Rect unionWith(const Rect& other) const;
    Rect offsetBy(double dx, double dy) const;
    // Moves every edge inwards by dx and dy (outwards when negative); null when the result would
    // have a negative width or height.
    Rect insetBy(double dx, double dy) const;

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace kavelo

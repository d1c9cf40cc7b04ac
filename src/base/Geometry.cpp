/*
 * Implements the Rect arithmetic declared in the header. Every measuring and combining method
 * first standardizes its operands, so negative sizes never reach the min/max math. Each method
 * checks for the null rectangle before touching coordinates. The null rectangle is encoded as a
 * +infinity origin, which isNull() tests, so null inputs short-circuit instead of spreading
 * infinities through sums. Point and Size only report whether their numbers are finite.
 */
#include "base/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavelo {

bool Point::isFinite() const
{
    return std::isfinite(x) && std::isfinite(y);
}

bool Size::isFinite() const
{
    return std::isfinite(width) && std::isfinite(height);
}

Rect Rect::null()
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    return Rect(infinity, infinity, 0, 0);
}

Rect Rect::standardized() const
{
    // The null rectangle is returned untouched so that its +infinity origin is never shifted by a
    // size. Example: (10, 0, -4, 5) becomes (6, 0, 4, 5).
    if (isNull())
        return *this;
    Rect result = *this;
    if (result.size.width < 0) {
        result.origin.x += result.size.width;
        result.size.width = -result.size.width;
    }
    if (result.size.height < 0) {
        result.origin.y += result.size.height;
        result.size.height = -result.size.height;
    }
    return result;
}

double Rect::minX() const
{
    return standardized().origin.x;
}
double Rect::midX() const
{
    const Rect r = standardized();
    return r.origin.x + r.size.width / 2;
}
double Rect::maxX() const
{
    const Rect r = standardized();
    return r.origin.x + r.size.width;
}
double Rect::minY() const
{
    return standardized().origin.y;
}
double Rect::midY() const
{
    const Rect r = standardized();
    return r.origin.y + r.size.height / 2;
}
double Rect::maxY() const
{
    const Rect r = standardized();
    return r.origin.y + r.size.height;
}
double Rect::width() const
{
    return std::abs(size.width);
}
double Rect::height() const
{
    return std::abs(size.height);
}

bool Rect::isNull() const
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Only +infinity in either coordinate marks null; an origin of NaN or -infinity does not.
    return origin.x == infinity || origin.y == infinity;
}

bool Rect::isEmpty() const
{
    return isNull() || size.width == 0 || size.height == 0;
}

bool Rect::isFinite() const
{
    return origin.isFinite() && size.isFinite();
}

bool Rect::contains(Point point) const
{
    if (isNull())
        return false;
    const Rect r = standardized();
    return point.x >= r.minX() && point.x < r.maxX() && point.y >= r.minY() && point.y < r.maxY();
}

bool Rect::contains(const Rect& other) const
{
    if (isNull() || other.isNull())
        return false;
    const Rect a = standardized();
    const Rect b = other.standardized();
    return a.minX() <= b.minX() && b.maxX() <= a.maxX() && a.minY() <= b.minY() && b.maxY() <= a.maxY();
}

bool Rect::intersects(const Rect& other) const
{
    return !intersection(other).isNull();
}

Rect Rect::intersection(const Rect& other) const
{
    const auto hasNaN = [](const Rect& r) {
        return std::isnan(r.origin.x) || std::isnan(r.origin.y) || std::isnan(r.size.width)
            || std::isnan(r.size.height);
    };
    // Comparisons with NaN are always false, so without this check the x0 > x1 test below could
    // not catch a NaN, and a rectangle of NaNs would come back.
    if (isNull() || other.isNull() || hasNaN(*this) || hasNaN(other))
        return null();
    const Rect a = standardized();
    const Rect b = other.standardized();
    const double x0 = std::max(a.minX(), b.minX());
    const double x1 = std::min(a.maxX(), b.maxX());
    const double y0 = std::max(a.minY(), b.minY());
    const double y1 = std::min(a.maxY(), b.maxY());
    // The strict comparison keeps rectangles that only touch. Example: (0,0,10,10) and (10,0,5,10)
    // give x0 = x1 = 10, so the result is a zero-width rectangle at x 10.
    if (x0 > x1 || y0 > y1)
        return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::unionWith(const Rect& other) const
{
    if (isNull())
        return other.standardized();
    if (other.isNull())
        return standardized();
    const Rect a = standardized();
    const Rect b = other.standardized();
    const double x0 = std::min(a.minX(), b.minX());
    const double y0 = std::min(a.minY(), b.minY());
    // Example: (0,0,2,2) with (5,5,1,1) gives (0,0,6,6).
    return Rect(x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0);
}

Rect Rect::offsetBy(double dx, double dy) const
{
    if (isNull())
        return *this;
    // The result is standardized even when dx and dy are zero.
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

Rect Rect::insetBy(double dx, double dy) const
{
    if (isNull())
        return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // A zero width or height is kept as a rectangle. Example: (0,0,10,10) inset by 6 has width -2,
    // so it becomes null; inset by 5 it gives the empty but non-null (5,5,0,0).
    if (r.size.width < 0 || r.size.height < 0)
        return null();
    return r;
}

} // namespace kavelo

/*
 * Reads the platform's screens into snapshots in one top-left, y-down space anchored on the first
 * screen. Each display is named by its UUID, or else by its size and scale. Frames are converted
 * to and from fractions of a display, and display() picks the display a frame belongs to.
 */
#include "engine/windows/Displays.h"

#include "platform/Platform.h"

#include <charconv>
#include <cmath>

namespace kavelo::Displays {

namespace {

// The platform's bottom-left rectangle in the top-left space whose top edge is `top`.
Rect flipped(const Rect& rect, double top)
{
    // Example: with top 900, a platform rectangle at y 0 and height 100 (the bottom edge) becomes
    // y 800.
    return Rect(rect.minX(), top - rect.maxY(), rect.width(), rect.height());
}

std::string wholeNumber(double value)
{
    // Fixed notation of the largest finite double needs 309 digits plus a sign, so 400 bytes
    // always suffices.
    char buffer[400];
    // Truncating first, with zero fractional digits, prevents rounding: 1511.9 becomes "1511", not
    // "1512".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::trunc(value), std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
}

} // namespace

std::vector<DisplaySnapshot> current()
{
    const auto screens = platform::current().screens().screens();
    std::vector<DisplaySnapshot> out;
    if (screens.empty())
        return out;
    const auto& primary = screens.front();
    // Flipping every screen against the primary's top edge puts the primary at y 0 in the result,
    // since its flipped y is maxY - maxY.
    const double top = primary.frame.maxY();
    out.reserve(screens.size());
    for (const auto& screen : screens) {
        out.emplace_back(identifier(screen), flipped(screen.frame, top), flipped(screen.visibleFrame, top),
            screen.backingScaleFactor, screen.isSameObject(primary));
    }
    return out;
}

std::optional<std::uint32_t> screenNumber(const platform::Screen& screen)
{
    const auto* number = screen.deviceDescription.find("NSScreenNumber");
    if (!number)
        return std::nullopt;
    return number->asUInt32();
}

std::string identifier(const platform::Screen& screen)
{
    if (const auto number = screenNumber(screen)) {
        // The UUID is tried only when the screen has a valid display number and the UUID call
        // returns one. Otherwise the size-and-scale form names it.
        if (const auto uuid = platform::current().coreGraphics().CGDisplayCreateUUIDFromDisplayID(*number))
            return uuid->toString();
    }
    return sizeIdentifier(screen.frame, screen.backingScaleFactor);
}

std::string sizeIdentifier(const Rect& frame, double scale)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, scale);
    std::string scaleText(buffer, result.ptr);
    // Shortest round-trip printing writes 2.0 as "2". The ".0" is added unless the text already
    // has a point, an exponent 'e', or the letters of "inf" or "nan".
    if (scaleText.find_first_of(".eni") == std::string::npos)
        scaleText += ".0";
    return wholeNumber(frame.width()) + "x" + wholeNumber(frame.height()) + "@" + scaleText;
}

Rect normalize(const Rect& rect, const Rect& display)
{
    // The negated comparisons also send NaN sizes to the zero rectangle.
    if (!(display.width() > 0) || !(display.height() > 0))
        return Rect(0, 0, 0, 0);
    return Rect((rect.minX() - display.minX()) / display.width(), (rect.minY() - display.minY()) / display.height(),
        rect.width() / display.width(), rect.height() / display.height());
}

Rect denormalize(const Rect& normalized, const Rect& display)
{
    return Rect(display.minX() + normalized.minX() * display.width(),
        display.minY() + normalized.minY() * display.height(), normalized.width() * display.width(),
        normalized.height() * display.height());
}

std::optional<DisplaySnapshot> display(const Rect& containing, const std::vector<DisplaySnapshot>& displays)
{
    if (displays.empty())
        return std::nullopt;
    // Containment of the centre decides first, and the earliest display in the list that contains
    // it wins.
    const Point centre { containing.midX(), containing.midY() };
    for (const auto& candidate : displays) {
        if (candidate.frame.contains(centre))
            return candidate;
    }
    const auto area = [&](const DisplaySnapshot& candidate) {
        const Rect overlap = candidate.frame.intersection(containing);
        return overlap.isNull() ? 0.0 : overlap.width() * overlap.height();
    };
    // Starting from the front and replacing only on a strictly larger overlap keeps the earlier
    // display on equal areas.
    const DisplaySnapshot* best = &displays.front();
    double bestArea = area(*best);
    for (const auto& candidate : displays) {
        const double candidateArea = area(candidate);
        if (candidateArea > bestArea) {
            best = &candidate;
            bestArea = candidateArea;
        }
    }
    // When even the best display does not intersect the frame, the frame lies off every display
    // and none is answered.
    if (!best->frame.intersects(containing))
        return std::nullopt;
    return *best;
}

} // namespace kavelo::Displays

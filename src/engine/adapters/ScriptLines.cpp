#include "engine/adapters/ScriptLines.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace kavelo::ScriptLines {

std::string joinListHandler()
{
    return "on joinList(lst, delim)\n"
           "    set {tid, AppleScript's text item delimiters} to {AppleScript's text item delimiters, delim}\n"
           "    set out to lst as text\n"
           "    set AppleScript's text item delimiters to tid\n"
           "    return out\n"
           "end joinList\n";
}

std::string boundsLines(std::string_view windowReference, int indent)
{
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    std::string lines;
    lines += pad + "set b to \"@\"\n";
    lines += pad + "try\n";
    lines += pad + "    set {x1, y1, x2, y2} to bounds of " + std::string(windowReference) + "\n";
    lines += pad + "    set b to \"@\" & x1 & \",\" & y1 & \",\" & x2 & \",\" & y2\n";
    lines += pad + "end try\n";
    return lines;
}

bool isBoundsField(std::string_view field)
{
    return field.starts_with('@');
}

std::optional<Rect> frame(std::string_view boundsField)
{
    if (!isBoundsField(boundsField))
        return std::nullopt;
    std::string_view rest = boundsField.substr(1);
    std::vector<double> numbers;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        double value = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (piece.empty() || error != std::errc() || end != piece.data() + piece.size() || !std::isfinite(value))
            return std::nullopt;
        numbers.push_back(value);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (numbers.size() != 4 || numbers[2] < numbers[0] || numbers[3] < numbers[1])
        return std::nullopt;
    const Rect rect(numbers[0], numbers[1], numbers[2] - numbers[0], numbers[3] - numbers[1]);
    if (!rect.isFinite())
        return std::nullopt;
    return rect;
}

} // namespace kavelo::ScriptLines

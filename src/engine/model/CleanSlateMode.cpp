/*
 * Maps each clean-slate mode to its stored text and its label, and maps stored text back to a
 * mode, so that parseCleanSlateMode(rawValue(m)) gives m again.
 */
#include "engine/model/CleanSlateMode.h"

namespace kavelo {

std::string_view rawValue(CleanSlateMode mode)
{
    switch (mode) {
    case CleanSlateMode::keep:
        return "keep";
    case CleanSlateMode::hide:
        return "hide";
    case CleanSlateMode::quit:
        return "quit";
    }
    // Reached only by a value outside the three enumerators, such as one made by a cast; it reads
    // as keep.
    return "keep";
}

std::string_view label(CleanSlateMode mode)
{
    switch (mode) {
    case CleanSlateMode::keep:
        return "Keep other apps";
    case CleanSlateMode::hide:
        return "Hide other apps";
    case CleanSlateMode::quit:
        return "Quit other apps";
    }
    return "Keep other apps";
}

std::optional<CleanSlateMode> parseCleanSlateMode(std::string_view text)
{
    // Comparing against every mode's rawValue means a new mode needs only its case above.
    for (const CleanSlateMode mode : allCleanSlateModes) {
        if (rawValue(mode) == text)
            return mode;
    }
    return std::nullopt;
}

} // namespace kavelo

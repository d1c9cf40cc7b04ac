#pragma once

#include "engine/model/LiveWindowInfo.h"
#include "engine/model/WindowSnapshot.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Decides which live window of a running application stands for which saved window. Pure and
// deterministic; nothing here touches the window system.
//
// Only the saved window's tabs, title, subrole, document, frame size and index take part (and the
// live window's title, subrole, document, frame size and index): never the position, display,
// desktop, minimized or full-screen state.
namespace kavelo::WindowMatcher {

enum class Confidence { high, medium, low };

// At least 0.7: high; else at least 0.4: medium; else (a score that is not a number included) low.
Confidence confidence(double score);

struct Match {
    std::size_t savedIndex = 0; // position in the saved list given to match()
    std::size_t liveIndex = 0; // position in the live list given to match()
    double score = 0; // above 0 and at most 1.0

    Confidence confidence() const { return WindowMatcher::confidence(score); }

    friend bool operator==(const Match&, const Match&) = default;
};

// Pairs saved and live windows one to one, best score first. Every pair with a positive score is a
// candidate; when both lists hold exactly one window, a score above 0.39 gets 0.2 more. Candidates
// are taken greedily from the highest score down (equal scores: the earlier saved window, then the
// earlier live window first), each window at most once; a match's score is capped at 1.0. The
// result is ordered by savedIndex; saved windows without a partner are absent.
std::vector<Match> match(const std::vector<WindowSnapshot>& saved, const std::vector<LiveWindowInfo>& live);

// How alike a saved window and a live window are, 0 or more, and always a number:
// - a saved window with tabs scores as the best of itself and of each tab standing in for its
//   title and document;
// - documents present on both sides must be the same file (file addresses compared by their path's
//   lexical form, FileAddress::normalizedPath): a different one gives 0 outright, the same one adds 1.0 to the
//   final sum (0.6 + 1.0, so 1.6 at least);
// - titles (normalised): equal 0.6, one containing the other 0.35, both absent 0.2; titles that
//   share nothing hold the score at 0.39 at most; an empty title adds nothing;
// - equal subroles (both absent included) 0.1; frame size likeness up to 0.25; equal index 0.05.
// A frame whose size is not a finite number adds nothing for size.
double score(const WindowSnapshot& saved, const LiveWindowInfo& live);

// The form in which titles are compared: lower-cased; every run of white space made one space; a
// final " — edited" (em dash, en dash or hyphen; the space after the dash optional) removed; a
// leading bullet "•" and the white space after it removed; spaces trimmed at both ends.
std::string normalize(std::string_view title);

} // namespace kavelo::WindowMatcher

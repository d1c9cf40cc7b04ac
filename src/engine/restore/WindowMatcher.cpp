#include "engine/restore/WindowMatcher.h"

#include "engine/model/FileAddress.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace kavelo::WindowMatcher {

namespace {

constexpr double conflictingTitleCap = 0.39;

// The form in which two document addresses name the same document: a file address's path in its
// lexical form (an address whose path is not absolute as written), any other address as written.
std::pair<bool, std::string> documentForm(const Url& url)
{
    if (auto path = FileAddress::normalizedPath(url))
        return { true, std::move(*path) };
    return { false, url.text() };
}

bool isDash(QChar c)
{
    return c == u'\u2014' || c == u'\u2013' || c == u'-';
}

bool isTrimmedSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString normalizedTitle(std::string_view title)
{
    const QString lowered = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())).toLower();

    // Every run of white space becomes one space, so below a single space stands for any run.
    QString s;
    s.reserve(lowered.size());
    bool inSpace = false;
    for (const QChar c : lowered) {
        if (c.isSpace()) {
            if (!inSpace)
                s.append(u' ');
            inSpace = true;
        } else {
            s.append(c);
            inSpace = false;
        }
    }

    // The mark of unsaved changes: a space, a dash, an optional space and "edited" at the very end.
    static const QString edited = QStringLiteral("edited");
    if (s.endsWith(edited)) {
        qsizetype dashEnd = s.size() - edited.size();
        if (dashEnd > 0 && s[dashEnd - 1] == u' ')
            --dashEnd;
        if (dashEnd >= 2 && isDash(s[dashEnd - 1]) && s[dashEnd - 2] == u' ')
            s.truncate(dashEnd - 2);
    }

    if (s.startsWith(QChar(0x2022))) {
        qsizetype end = 1;
        while (end < s.size() && s[end] == u' ')
            ++end;
        s.remove(0, end);
    }

    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isTrimmedSpace(s[begin]))
        ++begin;
    while (end > begin && isTrimmedSpace(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

// Titles are compared as text, not as code units: canonically equivalent titles (a composed and a
// decomposed accent) are equal.
QString comparableTitle(std::string_view title)
{
    return normalizedTitle(title).normalized(QString::NormalizationForm_C);
}

double scoreOne(const std::optional<std::string>& savedTitle, const std::optional<Url>& savedDocument,
    const WindowSnapshot& saved, const LiveWindowInfo& live)
{
    double score = 0;
    bool sharesDocument = false;
    bool conflictingTitles = false;

    if (savedDocument && live.documentURL) {
        if (documentForm(*savedDocument) != documentForm(*live.documentURL))
            return 0;
        score = 0.6;
        sharesDocument = true;
    }

    if (!savedTitle && !live.title) {
        score += 0.2;
    } else if (savedTitle && live.title) {
        const QString st = comparableTitle(*savedTitle);
        const QString lt = comparableTitle(*live.title);
        if (st.isEmpty() || lt.isEmpty()) {
            // An empty title on either side says nothing.
        } else if (st == lt) {
            score += 0.6;
        } else if (st.contains(lt, Qt::CaseInsensitive) || lt.contains(st, Qt::CaseInsensitive)) {
            // A title that starts with the other contains it too. Lower-casing alone leaves the
            // final and the inner sigma apart; the case-insensitive comparison does not.
            score += 0.35;
        } else {
            conflictingTitles = true;
        }
    }

    if (saved.subrole == live.subrole)
        score += 0.1;

    // Size likeness. Written so that a size that is not a finite number (a damaged file) adds
    // nothing instead of making the score not a number.
    const double sw = saved.frame.width();
    const double sh = saved.frame.height();
    const double lw = live.frame.width();
    const double lh = live.frame.height();
    if (sw + sh > 0) {
        const double difference = (std::abs(sw - lw) + std::abs(sh - lh)) / (sw + sh);
        if (difference < 1)
            score += 0.25 * (1 - difference);
    }

    if (saved.index == live.index)
        score += 0.05;

    if (sharesDocument)
        return score + 1.0;
    if (conflictingTitles)
        return std::min(score, conflictingTitleCap);
    return score;
}

} // namespace

Confidence confidence(double score)
{
    if (score >= 0.7)
        return Confidence::high;
    if (score >= 0.4)
        return Confidence::medium;
    return Confidence::low;
}

std::string normalize(std::string_view title)
{
    return normalizedTitle(title).toStdString();
}

double score(const WindowSnapshot& saved, const LiveWindowInfo& live)
{
    if (!saved.tabs || saved.tabs->empty())
        return scoreOne(saved.title, saved.documentURL, saved, live);
    double best = scoreOne(saved.title, saved.documentURL, saved, live);
    for (const auto& tab : *saved.tabs)
        best = std::max(best, scoreOne(tab.title, tab.documentURL, saved, live));
    return best;
}

std::vector<Match> match(const std::vector<WindowSnapshot>& saved, const std::vector<LiveWindowInfo>& live)
{
    const bool singlePair = saved.size() == 1 && live.size() == 1;

    // Only a positive score can make a match, so the others (and anything that is not a number)
    // are left out before sorting; the order below is then a strict weak ordering.
    std::vector<Match> candidates;
    for (std::size_t s = 0; s < saved.size(); ++s) {
        for (std::size_t l = 0; l < live.size(); ++l) {
            double value = score(saved[s], live[l]);
            if (singlePair && value > conflictingTitleCap)
                value += 0.2;
            if (value > 0)
                candidates.push_back(Match { s, l, value });
        }
    }
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const Match& a, const Match& b) { return a.score > b.score; });

    std::vector<bool> savedTaken(saved.size());
    std::vector<bool> liveTaken(live.size());
    std::vector<Match> matches;
    for (const Match& candidate : candidates) {
        if (savedTaken[candidate.savedIndex] || liveTaken[candidate.liveIndex])
            continue;
        savedTaken[candidate.savedIndex] = true;
        liveTaken[candidate.liveIndex] = true;
        matches.push_back(Match { candidate.savedIndex, candidate.liveIndex, std::min(candidate.score, 1.0) });
    }
    std::sort(
        matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.savedIndex < b.savedIndex; });
    return matches;
}

} // namespace kavelo::WindowMatcher

/*
 * Decides which workspaces the switcher lists, how the selection moves over the results and the
 * trailing save row, what Return does at a row, the list's height and centred scroll position, and
 * the save row's subtitle.
 */
#include "ui/switcher/logic/SwitcherRules.h"

#include "engine/model/Workspace.h"

#include <algorithm>

namespace kavelo::ui::SwitcherRules {

namespace {

constexpr double rowHeight = 48;
constexpr double insets = 12;
constexpr double noMatchHeight = 36;
constexpr double maximumHeight = 336;

// The UTF-8 text becomes a QString so that the case-insensitive search follows Qt's Unicode case
// folding.
bool contains(const std::string& text, const QString& query)
{
    return QString::fromStdString(text).contains(query, Qt::CaseInsensitive);
}

} // namespace

bool matches(const app::WorkspaceRef& workspace, const QString& query)
{
    // An empty query is checked first, so even an invalid reference is listed then.
    if (query.isEmpty())
        return true;
    if (!workspace.valid())
        return false;
    const Workspace& w = workspace.get();
    if (contains(w.name, query))
        return true;
    return std::any_of(w.snapshot.applications.begin(), w.snapshot.applications.end(),
        [&](const ApplicationSnapshot& application) { return contains(application.name, query); });
}

std::vector<int> results(const std::vector<app::WorkspaceRef>& workspaces, const QString& query)
{
    std::vector<int> out;
    for (int i = 0; i < int(workspaces.size()); ++i) {
        if (matches(workspaces[std::size_t(i)], query))
            out.push_back(i);
    }
    return out;
}

int clamp(int index, int count)
{
    // A negative count is treated as zero, so the only row left is the save row at 0.
    return std::clamp(index, 0, std::max(count, 0));
}

int down(int index, int count)
{
    return clamp(index + 1, count);
}

int up(int index, int count)
{
    return clamp(index - 1, count);
}

Pick pick(int index, int count)
{
    // For example, with 3 results, index 3 captures, while −1 or 4 does nothing.
    if (index >= 0 && index < count)
        return { Pick::Kind::restore, index };
    if (index == count)
        return { Pick::Kind::capture, -1 };
    return {};
}

double listHeight(int count, bool noMatchLine)
{
    // For example, 3 results without the no-match line give 4 × 48 + 12 = 204, and 6 results give
    // 348, which is capped at 336.
    return std::min((count + 1) * rowHeight + insets + (noMatchLine ? noMatchHeight : 0), maximumHeight);
}

double centredScroll(int index, int count, bool noMatchLine, double viewport)
{
    const double content = (count + 1) * rowHeight + insets + (noMatchLine ? noMatchHeight : 0);
    // Half the insets sit above the first row. With index 2, count 5 and a 200-point viewport, the
    // content is 300, top is 6 + 96 = 102, and the scroll is 102 + 24 − 100 = 26, inside [0, 100].
    double top = insets / 2 + clamp(index, count) * rowHeight;
    // The no-match line lies above the save row, so only the save row is pushed down by it.
    if (index >= count && noMatchLine)
        top += noMatchHeight;
    const double wanted = top + rowHeight / 2 - viewport / 2;
    return std::clamp(wanted, 0.0, std::max(0.0, content - viewport));
}

QString saveSubtitle(const app::SnapshotRef& now)
{
    if (!now.valid())
        return QStringLiteral("Everything that's open right now");
    return QStringLiteral("%1 apps · %2 windows open").arg(now.applicationCount()).arg(now.windowCount());
}

} // namespace kavelo::ui::SwitcherRules

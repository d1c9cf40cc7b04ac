/*
 * Turns workspaces into searchable entries and computes the library's results from them. `sorted`
 * orders entry positions once per order, and `filtered` narrows such an order to the matches of a
 * query. SearchText keeps every entry's folded names in one text with a start per entry, so a
 * query is one scan. Its replace, insert, remove and move edit that text for a single entry.
 * `before` compares two positions exactly as `sorted` orders them.
 */
#include "ui/library/logic/LibraryResults.h"

#include "engine/model/Workspace.h"

#include <QLocale>
#include <algorithm>
#include <cstring>

namespace kavelo::ui::LibraryResults {

QString label(WorkspaceOrder order)
{
    // A value outside the three enumerators falls through to an empty label.
    switch (order) {
    case WorkspaceOrder::recent:
        return QStringLiteral("Recently used");
    case WorkspaceOrder::name:
        return QStringLiteral("Name");
    case WorkspaceOrder::saved:
        return QStringLiteral("Last saved");
    }
    return {};
}

std::optional<WorkspaceOrder> orderAt(int index)
{
    // Indices follow the enumerators' order, so 0, 1 and 2 map straight onto them; any other index
    // gives no order.
    switch (index) {
    case 0:
        return WorkspaceOrder::recent;
    case 1:
        return WorkspaceOrder::name;
    case 2:
        return WorkspaceOrder::saved;
    default:
        return std::nullopt;
    }
}

QCollator nameCollator(const QLocale& locale)
{
    QCollator collator { locale };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QCollator nameCollator()
{
    return nameCollator(QLocale());
}

QString sortName(const QString& name, const QCollator& collator)
{
    // Only ASCII digits form a number run; digits of other scripts stay ordinary characters.
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    QString out;
    out.reserve(name.size() + 8);
    for (qsizetype i = 0; i < name.size();) {
        if (!isDigit(name[i])) {
            out.push_back(name[i++]);
            continue;
        }
        qsizetype end = i;
        while (end < name.size() && isDigit(name[end]))
            ++end;
        qsizetype first = i;
        // Leading zeros are skipped but the run's last digit is kept, so "000" becomes "0" rather
        // than nothing.
        while (first + 1 < end && name[first] == u'0')
            ++first;
        // Example: "Work 7" becomes "Work 017" and "Work 10" becomes "Work 0210"; 01 sorts before
        // 02, hence 7 before 10. Only the length prefix is capped at 99; the digits are appended
        // whole.
        const auto length = std::min<qsizetype>(end - first, 99);
        out.push_back(QChar(static_cast<char16_t>(u'0' + length / 10)));
        out.push_back(QChar(static_cast<char16_t>(u'0' + length % 10)));
        out.append(QStringView(name).mid(first, end - first));
        i = end;
    }
    const auto language = collator.locale().language();
    // The C locale's collator compares code units, so folding here is what makes the name order
    // ignore letter case there.
    if (language == QLocale::C)
        return out.toCaseFolded();
    return out;
}

Entry::Entry(QString name, QStringList applicationNames, const QCollatorSortKey& nameKey, std::int64_t recentKey,
    std::int64_t savedKey)
    : name(std::move(name))
    , applicationNames(std::move(applicationNames))
    , nameKey(nameKey)
    , recentKey(recentKey)
    , savedKey(savedKey)
{
}

Entry entry(const Workspace& workspace, const QCollator& collator)
{
    QString name = QString::fromStdString(workspace.name);
    QStringList applications;
    applications.reserve(static_cast<qsizetype>(workspace.snapshot.applications.size()));
    for (const auto& application : workspace.snapshot.applications)
        applications.push_back(QString::fromStdString(application.name));
    // The key is built from sortName's text; the entry keeps the name unchanged for search and
    // display.
    const QCollatorSortKey key = collator.sortKey(sortName(name, collator));
    const auto saved = workspace.updatedAt.unixMicroseconds();
    // A workspace never restored sorts in the recent order by its last save.
    const auto recent = workspace.lastRestoredAt ? workspace.lastRestoredAt->unixMicroseconds() : saved;
    return Entry(std::move(name), std::move(applications), key, recent, saved);
}

std::vector<Entry> entries(const std::vector<const Workspace*>& workspaces, const QCollator& collator)
{
    std::vector<Entry> out;
    out.reserve(workspaces.size());
    for (const Workspace* workspace : workspaces)
        out.push_back(entry(*workspace, collator));
    return out;
}

QString trimmedQuery(const QString& query)
{
    return query.trimmed();
}

bool matches(const Entry& entry, const QString& trimmed)
{
    if (trimmed.isEmpty() || entry.name.contains(trimmed, Qt::CaseInsensitive))
        return true;
    return std::any_of(entry.applicationNames.begin(), entry.applicationNames.end(),
        [&](const QString& name) { return name.contains(trimmed, Qt::CaseInsensitive); });
}

namespace {

// Ends each name in the search text: a noncharacter, which a search text holding it falls back
// from (see `matching`).
constexpr char16_t nameEnd = u'\uFFFF';

} // namespace

namespace {

// One entry's part of the search text.
QString searchPart(const Entry& entry)
{
    qsizetype size = entry.name.size() + 1;
    for (const auto& name : entry.applicationNames)
        size += name.size() + 1;
    QString out;
    out.reserve(size);
    out.append(entry.name.toCaseFolded());
    out.append(QChar(nameEnd));
    for (const auto& name : entry.applicationNames) {
        out.append(name.toCaseFolded());
        out.append(QChar(nameEnd));
    }
    return out;
}

} // namespace

SearchText::SearchText(const std::vector<Entry>& entries)
{
    // Counts the characters searchPart produces: each name plus one name end. Example: 16,000 in
    // all reserves 17,064.
    qsizetype size = 0;
    for (const auto& entry : entries) {
        size += entry.name.size() + 1;
        for (const auto& name : entry.applicationNames)
            size += name.size() + 1;
    }
    // With room to spare: a changed name that is longer (a rename, a change behind the program's
    // back) then grows the text where it is, rather than moving all of it (1.5 MB at 10,000
    // workspaces, pages the allocator takes anew) the first time.
    m_text.reserve(size + size / 16 + 64);
    m_starts.reserve(entries.size());
    for (const auto& entry : entries) {
        // Every part ends with at least one name end, so the starts strictly increase, which the
        // binary search in matching relies on.
        m_starts.push_back(m_text.size());
        m_text.append(entry.name.toCaseFolded());
        m_text.append(QChar(nameEnd));
        for (const auto& name : entry.applicationNames) {
            m_text.append(name.toCaseFolded());
            m_text.append(QChar(nameEnd));
        }
    }
}

std::vector<char> SearchText::matching(const std::vector<Entry>& entries, const QString& trimmed) const
{
    std::vector<char> out(entries.size(), 0);
    // A text built from a different list of entries cannot be mapped back to them, so nothing is
    // marked.
    if (m_starts.size() != entries.size())
        return out;
    const QString needle = trimmed.toCaseFolded();
    // A needle holding the name end could match across names or filler, so each entry is checked
    // directly instead.
    if (needle.contains(QChar(nameEnd))) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            out[i] = matches(entries[i], trimmed) ? 1 : 0;
        return out;
    }
    // From one match to the entry that holds it, then on from the next entry.
    const QStringView text(m_text);
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0)
            break;
        // upper_bound finds the first entry starting after the match; the one before it holds the
        // match. Example: starts {0, 9, 20} and a match at 12 mark entry 1, and the scan resumes
        // at 20, so each entry is marked once.
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), at);
        out[static_cast<std::size_t>(next - m_starts.begin() - 1)] = 1;
        from = next == m_starts.end() ? text.size() : *next;
    }
    return out;
}

bool SearchText::matchingAt(const std::vector<Entry>& entries, std::size_t i, const QString& trimmed) const
{
    if (m_starts.size() != entries.size() || i >= entries.size())
        return false;
    const QString needle = trimmed.toCaseFolded();
    if (needle.contains(QChar(nameEnd)))
        return matches(entries[i], trimmed);
    // (A match holds no name's end, so it lies within the entry's part.)
    const qsizetype start = m_starts[i];
    // Searches only this entry's slice, from its start to the next entry's start or the end of the
    // text.
    return QStringView(m_text).sliced(start, endOf(i) - start).contains(needle);
}

qsizetype SearchText::endOf(std::size_t i) const
{
    // An entry's range includes filler left by an earlier shorter replace, so later edits can
    // reuse that room.
    return i + 1 < m_starts.size() ? m_starts[i + 1] : m_text.size();
}

void SearchText::replace(std::size_t i, const Entry& entry)
{
    const QString part = searchPart(entry);
    const qsizetype start = m_starts[i];
    const qsizetype room = endOf(i) - start;
    if (part.size() <= room) {
        // In its own place, the rest of it names' ends (within which nothing matches): the text
        // after it stays where it is. Moved, it was up to 1.5 MB at 10,000 workspaces for each
        // rename or change of a workspace in the middle of the list.
        QChar* text = m_text.data() + start;
        std::copy(part.cbegin(), part.cend(), text);
        std::fill(text + part.size(), text + room, QChar(nameEnd));
        return;
    }
    // Example: a 12-character part in 10 characters of room gives shift 2, and every later start
    // moves up by 2.
    const qsizetype shift = part.size() - room;
    m_text.replace(start, room, part);
    for (std::size_t j = i + 1; j < m_starts.size(); ++j)
        m_starts[j] += shift;
}

void SearchText::insert(std::size_t i, const Entry& entry)
{
    const QString part = searchPart(entry);
    const qsizetype start = i < m_starts.size() ? m_starts[i] : m_text.size();
    m_text.insert(start, part);
    for (std::size_t j = i; j < m_starts.size(); ++j)
        m_starts[j] += part.size();
    // The later starts are shifted first, so the new start keeps the old start of entry i.
    m_starts.insert(m_starts.begin() + static_cast<std::ptrdiff_t>(i), start);
}

void SearchText::remove(std::size_t i)
{
    const qsizetype start = m_starts[i];
    const qsizetype size = endOf(i) - start;
    m_text.remove(start, size);
    m_starts.erase(m_starts.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::size_t j = i; j < m_starts.size(); ++j)
        m_starts[j] -= size;
}

void SearchText::move(std::size_t from, std::size_t to)
{
    if (from == to || from >= m_starts.size() || to >= m_starts.size())
        return;
    const qsizetype start = m_starts[from];
    const qsizetype end = endOf(from);
    const qsizetype size = end - start;
    // The entry's part aside, the text between moved over its place, the part put back.
    const QString part = QStringView(m_text).sliced(start, size).toString();
    QChar* text = m_text.data();
    // Moving up: the text from the target's start to this part's start slides right by the part's
    // size, and the part lands at the target's old start. Example: starts {0, 5, 9}, entry 2 of
    // size 4 moved to 0, gives starts {0, 4, 9}.
    if (to < from) {
        const qsizetype target = m_starts[to];
        std::memmove(text + target + size, text + target, static_cast<std::size_t>(start - target) * sizeof(QChar));
        std::memcpy(text + target, part.constData(), static_cast<std::size_t>(size) * sizeof(QChar));
        for (std::size_t j = from; j > to; --j)
            m_starts[j] = m_starts[j - 1] + size;
        m_starts[to] = target;
    } else {
        // Moving down: the text after this part, up to the target entry's end, slides left, and
        // the part fills the last `size` characters before that end.
        const qsizetype targetEnd = endOf(to);
        std::memmove(text + start, text + end, static_cast<std::size_t>(targetEnd - end) * sizeof(QChar));
        std::memcpy(text + targetEnd - size, part.constData(), static_cast<std::size_t>(size) * sizeof(QChar));
        for (std::size_t j = from; j < to; ++j)
            m_starts[j] = m_starts[j + 1] - size;
        m_starts[to] = targetEnd - size;
    }
}

std::vector<int> results(const std::vector<Entry>& entries, const QString& query, WorkspaceOrder order)
{
    // Builds the search text and the sorted order afresh on every call.
    return filtered(entries, SearchText(entries), sorted(entries, order), query);
}

std::vector<int> filtered(
    const std::vector<Entry>& entries, const std::vector<int>& sortedPositions, const QString& query)
{
    const QString trimmed = trimmedQuery(query);
    if (trimmed.isEmpty())
        return sortedPositions;
    std::vector<int> out;
    out.reserve(sortedPositions.size());
    for (const int i : sortedPositions) {
        if (matches(entries[static_cast<std::size_t>(i)], trimmed))
            out.push_back(i);
    }
    return out;
}

std::vector<int> filtered(const std::vector<Entry>& entries, const SearchText& text,
    const std::vector<int>& sortedPositions, const QString& query)
{
    const QString trimmed = trimmedQuery(query);
    if (trimmed.isEmpty())
        return sortedPositions;
    // The flags are indexed by position in `entries`, so reading them in sorted order keeps that
    // order.
    const std::vector<char> matching = text.matching(entries, trimmed);
    std::vector<int> out;
    for (const int i : sortedPositions) {
        if (matching[static_cast<std::size_t>(i)])
            out.push_back(i);
    }
    return out;
}

bool before(const std::vector<Entry>& entries, WorkspaceOrder order, int a, int b)
{
    const Entry& first = entries[static_cast<std::size_t>(a)];
    const Entry& second = entries[static_cast<std::size_t>(b)];
    int compared = 0;
    switch (order) {
    case WorkspaceOrder::recent:
        // Later times come first: a key of 200 sorts before 100, so the most recent workspace
        // leads.
        compared = first.recentKey > second.recentKey ? -1 : first.recentKey < second.recentKey ? 1 : 0;
        break;
    case WorkspaceOrder::name:
        compared = first.nameKey.compare(second.nameKey);
        break;
    case WorkspaceOrder::saved:
        compared = first.savedKey > second.savedKey ? -1 : first.savedKey < second.savedKey ? 1 : 0;
        break;
    }
    // Equal keys fall back to the position, so two distinct positions are never equal and each has
    // one place in a sorted index.
    return compared != 0 ? compared < 0 : a < b;
}

std::vector<int> sorted(const std::vector<Entry>& entries, WorkspaceOrder order)
{
    std::vector<int> out(entries.size());
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        out[static_cast<std::size_t>(i)] = i;
    const auto at = [&](int i) -> const Entry& { return entries[static_cast<std::size_t>(i)]; };
    switch (order) {
    case WorkspaceOrder::recent:
        // The time orders sort descending; stable_sort keeps equal keys in position order, the
        // same tie rule `before` applies.
        std::stable_sort(out.begin(), out.end(), [&](int a, int b) { return at(a).recentKey > at(b).recentKey; });
        break;
    case WorkspaceOrder::name:
        std::stable_sort(
            out.begin(), out.end(), [&](int a, int b) { return at(a).nameKey.compare(at(b).nameKey) < 0; });
        break;
    case WorkspaceOrder::saved:
        std::stable_sort(out.begin(), out.end(), [&](int a, int b) { return at(a).savedKey > at(b).savedKey; });
        break;
    }
    return out;
}

} // namespace kavelo::ui::LibraryResults

#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kavelo {
class Workspace;
}

// The library's list of results: the model's workspaces narrowed by the search text and put in the
// chosen order.
namespace kavelo::ui::LibraryResults {

// The sort menu's orders, in the menu's order.
enum class WorkspaceOrder { recent, name, saved };

// The menu label of an order ("Recently used", "Name", "Last saved").
QString label(WorkspaceOrder order);
// The order with this position in the menu; none outside it.
std::optional<WorkspaceOrder> orderAt(int index);

// One workspace in the searchable form: its name and its applications' names as text, its name's
// collation key and its two time keys. Made once per list of workspaces, so a keystroke neither
// converts texts nor builds collation keys.
struct Entry {
    QString name;
    QStringList applicationNames;
    QCollatorSortKey nameKey; // shared data: copying it is cheap (Qt 6.4 gives it no move constructor)

    Entry(QString name, QStringList applicationNames, const QCollatorSortKey& nameKey, std::int64_t recentKey,
        std::int64_t savedKey);
    // The last restore, else the last save (microseconds since the epoch).
    std::int64_t recentKey = 0;
    // The last save.
    std::int64_t savedKey = 0;
};

// The collator of the name order: the person's locale (or `locale`), letter case ignored. Runs of
// digits are compared by their value ("Work 2" before "Work 10") through sortName, in every
// locale: Qt's collator ignores its numeric mode in the C and POSIX locales.
QCollator nameCollator(const QLocale& locale);
QCollator nameCollator();

// The text the name order collates: each run of ASCII digits, its leading zeros dropped, is
// preceded by its length in two digits, so that a shorter number sorts first and numbers of one
// length sort by their digits; in the C locale, whose collator compares bytes, letter case is
// folded too.
QString sortName(const QString& name, const QCollator& collator);

Entry entry(const Workspace& workspace, const QCollator& collator);
std::vector<Entry> entries(const std::vector<const Workspace*>& workspaces, const QCollator& collator);

// The search text as the filter and the title use it: white space and line breaks removed from
// both ends.
QString trimmedQuery(const QString& query);

// Whether the entry matches the search text (already trimmed): an empty text matches everything;
// otherwise the workspace's name or the name of one of its applications contains the text,
// letter case ignored. Nothing else is searched.
bool matches(const Entry& entry, const QString& trimmed);

// The entries' names and their applications' names, letter case folded, in one text, each name
// ended by a character no search text holds: a keystroke searches this one text, from one match
// on to the next entry, rather than every name of every entry. Made once per list of entries.
class SearchText {
public:
    SearchText() = default;
    explicit SearchText(const std::vector<Entry>& entries);

    // For each entry, whether it matches `trimmed` (not empty), as `matches` says; none when the
    // text was made of other entries.
    std::vector<char> matching(const std::vector<Entry>& entries, const QString& trimmed) const;
    // Whether entry `i` matches `trimmed` (not empty), as `matching` says for it.
    bool matchingAt(const std::vector<Entry>& entries, std::size_t i, const QString& trimmed) const;

    // The text made again for one changed, new or removed entry at `i` (the entries after it keep
    // their places), matching as a text made of the changed entries would. A changed entry no
    // longer than the one it replaces keeps its place and length, the rest of it filler.
    void replace(std::size_t i, const Entry& entry);
    void insert(std::size_t i, const Entry& entry);
    void remove(std::size_t i);
    // The entry at `from` moved to `to` (the others keep their order), in place.
    void move(std::size_t from, std::size_t to);

private:
    // Where entry `i` ends in the text.
    qsizetype endOf(std::size_t i) const;

    QString m_text;
    // Where each entry begins in the text.
    std::vector<qsizetype> m_starts;
};

// The positions in `entries` (the model's order) of the matching workspaces, in `order`. The sort
// is stable: ties keep the model's order.
std::vector<int> results(const std::vector<Entry>& entries, const QString& query, WorkspaceOrder order);

// Whether the entry at `a` comes before the one at `b` in `order`, as `sorted` puts them (ties: the
// model's order, so no two positions are equal).
bool before(const std::vector<Entry>& entries, WorkspaceOrder order, int a, int b);

// The positions of all entries in `order` (stable: ties keep the model's order). Made once per
// list and order, so that a keystroke only filters.
std::vector<int> sorted(const std::vector<Entry>& entries, WorkspaceOrder order);
// The positions of `sortedPositions` (as `sorted` gives them) whose entries match `query`, in that
// order.
std::vector<int> filtered(
    const std::vector<Entry>& entries, const std::vector<int>& sortedPositions, const QString& query);
// The same through the entries' search text.
std::vector<int> filtered(const std::vector<Entry>& entries, const SearchText& text,
    const std::vector<int>& sortedPositions, const QString& query);

} // namespace kavelo::ui::LibraryResults

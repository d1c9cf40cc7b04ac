/*
 * Shows the source's workspaces filtered by a query and sorted in one of the orders, as a list
 * model with the source's roles and a cursor over its rows. Prepared numbers each valid source
 * workspace by position and holds its search entry and the sorted indexes, which are built lazily.
 * m_positions gives each shown row's position, and m_rows holds the matching references, row for
 * row. Resets, layout changes and new queries diff the refiltered list into removals, moves and
 * insertions. Single inserts, removals, data changes and one-row moves are followed in place, and
 * a full rebuild is used when Prepared does not mirror the source.
 */
#include "ui/library/LibraryResultsModel.h"

#include "engine/model/Workspace.h"
#include "ui/library/logic/LibraryCursor.h"
#include "ui/library/logic/LibraryResults.h"
#include "ui/library/logic/LibraryTexts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

namespace kavelo::ui {

namespace {

// More moves than this for one change of the list: the list is reset instead.
constexpr int mostMoves = 64;

} // namespace

// Everything that filtering and sorting read. workspaces, entries and text share one numbering,
// the position, and that numbering is what m_positions and the sorted indexes hold.
struct LibraryResultsModel::Prepared {
    std::vector<app::WorkspaceRef> workspaces;
    // entries[i] belongs to workspaces[i]. It is carried over by prepare for as long as the same
    // shared record stays in the source.
    std::vector<LibraryResults::Entry> entries;
    LibraryResults::SearchText text;
    // Each order's sorted index, made when the order is first used.
    std::array<std::optional<std::vector<int>>, 3> sorted;
    // Whether every row of the source is here, at its own row (none of them empty): only then can
    // a change of one row be followed on its own.
    bool aligned = true;
};

// m_prepared starts empty and is only ever replaced by prepare with a new one, so it is never
// null.
LibraryResultsModel::LibraryResultsModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_collator(LibraryResults::nameCollator())
    , m_prepared(std::make_unique<Prepared>())
{
}

LibraryResultsModel::~LibraryResultsModel() = default;

int LibraryResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant LibraryResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    // Roles are answered by the source model's static role code, so a row here reads exactly like
    // the same workspace in the source.
    return app::WorkspaceListModel::roleData(m_rows[static_cast<std::size_t>(index.row())], role);
}

QHash<int, QByteArray> LibraryResultsModel::roleNames() const
{
    return app::WorkspaceListModel::workspaceRoleNames();
}

void LibraryResultsModel::setSource(app::WorkspaceListModel* source)
{
    if (source == m_source)
        return;
    // Cutting every connection from the old source stops it from driving rebuilds of this model.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        // (The rows that stay keep their cards.)
        connect(m_source, &QAbstractItemModel::modelReset, this, &LibraryResultsModel::rebuild);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &LibraryResultsModel::rebuild);
        // Moves, insertions, removals and data changes are followed in place by the handlers
        // below. Each handler falls back to rebuild when it cannot follow the change.
        connect(m_source, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                moved(first, last, destination);
            });
        connect(m_source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { inserted(first, last); });
        connect(m_source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { removed(first, last); });
        // Only the rows are taken from dataChanged; columns and roles are ignored, so any change
        // re-reads the whole entry.
        connect(m_source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                changed(topLeft.row(), bottomRight.row());
            });
    }
    // This also runs for a null source: prepare then holds nothing, and refresh removes every row.
    rebuild();
    emit sourceChanged();
}

void LibraryResultsModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Only the prepared entries are filtered again; nothing is re-read from the source.
    refresh();
    emit queryChanged();
    // The cursor returns to 0 after the new results are in place, so countChanged comes before
    // cursorChanged.
    setCursor(0);
}

void LibraryResultsModel::setOrder(int order)
{
    // orderAt gives nothing for an index past the last order, so an unknown order is ignored and
    // m_order stays as it was.
    if (order == m_order || !LibraryResults::orderAt(order))
        return;
    m_order = order;
    // Every row may move: one reset.
    const int before = count();
    beginResetModel();
    // sortedIndex already reads the new m_order, and it builds that order's index on first use.
    m_positions = LibraryResults::filtered(m_prepared->entries, m_prepared->text, sortedIndex(), m_query);
    m_rows.clear();
    m_rows.reserve(m_positions.size());
    for (const int position : m_positions)
        m_rows.push_back(m_prepared->workspaces[static_cast<std::size_t>(position)]);
    endResetModel();
    if (count() != before)
        emit countChanged();
    emit cursorOnResultChanged();
    emit orderChanged();
    setCursor(0);
}

QString LibraryResultsModel::orderLabel() const
{
    // An m_order that names no order reads as the recent order.
    return LibraryResults::label(LibraryResults::orderAt(m_order).value_or(LibraryResults::WorkspaceOrder::recent));
}

QStringList LibraryResultsModel::orderLabels() const
{
    QStringList out;
    // Counts up from 0 until orderAt finds no order, so each label's index is the index setOrder
    // accepts.
    for (int i = 0; const auto order = LibraryResults::orderAt(i); ++i)
        out.push_back(LibraryResults::label(*order));
    return out;
}

QString LibraryResultsModel::title() const
{
    return LibraryTexts::title(m_query);
}

void LibraryResultsModel::setCursor(int cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    emit cursorChanged();
    emit cursorOnResultChanged();
}

bool LibraryResultsModel::cursorOnResult() const
{
    // The cursor may stand off the results, for instance past the last row; current() then gives
    // an empty reference.
    return LibraryCursor::onResult(m_cursor, count());
}

void LibraryResultsModel::moveDown()
{
    // setCursor emits signals only when LibraryCursor gives a different cursor.
    setCursor(LibraryCursor::down(m_cursor, count()));
}

void LibraryResultsModel::moveUp()
{
    setCursor(LibraryCursor::up(m_cursor, count()));
}

app::WorkspaceRef LibraryResultsModel::at(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return m_rows[static_cast<std::size_t>(row)];
}

app::WorkspaceRef LibraryResultsModel::current() const
{
    return cursorOnResult() ? at(m_cursor) : app::WorkspaceRef {};
}

// A linear search over the shown rows only, so a workspace that is filtered out gives -1.
int LibraryResultsModel::rowOf(const QString& workspaceId) const
{
    for (int row = 0; row < count(); ++row) {
        if (m_rows[static_cast<std::size_t>(row)].id() == workspaceId)
            return row;
    }
    return -1;
}

void LibraryResultsModel::prepare()
{
    // The entries of the workspaces that stay (the same shared record) are kept as they are.
    std::unordered_map<const Workspace*, std::size_t> kept;
    // The keys are the shared record's address, so any reference to the same record finds the
    // entry made for it.
    kept.reserve(m_prepared->workspaces.size());
    for (std::size_t i = 0; i < m_prepared->workspaces.size(); ++i)
        kept.emplace(m_prepared->workspaces[i].shared().get(), i);

    auto prepared = std::make_unique<Prepared>();
    if (m_source) {
        const auto& items = m_source->items();
        prepared->workspaces.reserve(items.size());
        prepared->entries.reserve(items.size());
        for (const auto& workspace : items) {
            // Empty references are skipped, so Prepared may hold fewer items than the source;
            // aligned records whether that happened.
            if (!workspace.valid())
                continue;
            prepared->workspaces.push_back(workspace);
            const auto found = kept.find(workspace.shared().get());
            if (found != kept.end())
                prepared->entries.push_back(m_prepared->entries[found->second]);
            else
                prepared->entries.push_back(LibraryResults::entry(workspace.get(), m_collator));
        }
    }
    // Example: a source of 5 items with one empty reference gives 4 workspaces and aligned false,
    // so every later row change rebuilds.
    prepared->aligned = !m_source || prepared->workspaces.size() == m_source->items().size();
    // The search text is remade from all the entries, kept and new alike.
    prepared->text = LibraryResults::SearchText(prepared->entries);
    // The rows' positions in the new list (-1: gone).
    std::unordered_map<const Workspace*, int> positions;
    positions.reserve(prepared->workspaces.size());
    for (std::size_t i = 0; i < prepared->workspaces.size(); ++i)
        positions.emplace(prepared->workspaces[i].shared().get(), static_cast<int>(i));
    // m_rows is left as it is; each shown row only learns its new position, or -1, so that
    // change() can remove the gone rows with proper signals. A record listed twice maps to its
    // first position, because emplace keeps the first key.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const auto found = positions.find(m_rows[row].shared().get());
        m_positions[row] = found == positions.end() ? -1 : found->second;
    }
    // The old sorted indexes go with the old Prepared; the new ones start unbuilt.
    m_prepared = std::move(prepared);
}

LibraryResults::WorkspaceOrder LibraryResultsModel::currentOrder() const
{
    return LibraryResults::orderAt(m_order).value_or(LibraryResults::WorkspaceOrder::recent);
}

// An index lives until the next prepare, and the in-place handlers keep every built index up to
// date.
const std::vector<int>& LibraryResultsModel::sortedIndex()
{
    const auto order = currentOrder();
    // The order's enum value picks the slot, so the value must stay below the array's 3 slots.
    auto& index = m_prepared->sorted[static_cast<std::size_t>(order)];
    if (!index)
        index = LibraryResults::sorted(m_prepared->entries, order);
    return *index;
}

void LibraryResultsModel::refresh()
{
    // After prepare, previous may hold -1 for shown rows whose workspace has gone.
    const std::vector<int> previous = m_positions;
    change(previous, LibraryResults::filtered(m_prepared->entries, m_prepared->text, sortedIndex(), m_query));
}

void LibraryResultsModel::change(const std::vector<int>& previous, std::vector<int> next)
{
    const int before = count();
    const std::size_t size = m_prepared->workspaces.size();
    // Flags by position: inNext marks what the new list shows, and inPrevious marks what is shown
    // now. A -1 sets no flag; next holds no -1.
    std::vector<char> inNext(size, 0);
    std::vector<char> inPrevious(size, 0);
    for (const int position : next)
        inNext[static_cast<std::size_t>(position)] = 1;
    for (const int position : previous) {
        if (position >= 0)
            inPrevious[static_cast<std::size_t>(position)] = 1;
    }
    const auto at = [](auto& rows, int row) { return rows.begin() + row; };

    // The rows that go, from the end, a run at a time.
    std::vector<int> current = previous;
    const auto goes = [&](int row) {
        const int position = current[static_cast<std::size_t>(row)];
        return position < 0 || !inNext[static_cast<std::size_t>(position)];
    };
    // From the end, so erasing a run leaves the earlier rows' indexes valid. Example: current [4,
    // -1, 2, 7] and next [2, 7]: row 1 is gone and 4 is not in next, so run 0..1 is removed in one
    // signal, leaving [2, 7].
    for (int last = static_cast<int>(current.size()) - 1; last >= 0;) {
        if (!goes(last)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && goes(first - 1))
            --first;
        beginRemoveRows({}, first, last);
        current.erase(at(current, first), at(current, last + 1));
        m_rows.erase(at(m_rows, first), at(m_rows, last + 1));
        endRemoveRows();
        last = first - 1;
    }

    // The rows that stay, into their new order.
    std::vector<int> staying;
    staying.reserve(current.size());
    // staying is next without its new positions, so it holds current's positions in their wanted
    // order.
    for (const int position : next) {
        if (inPrevious[static_cast<std::size_t>(position)])
            staying.push_back(position);
    }
    int moves = 0;
    // Each row not yet holding its wanted position pulls it up from further down. Example: current
    // [3, 1, 2] and staying [1, 2, 3]: row 0 pulls 1, giving [1, 3, 2], then row 1 pulls 2, giving
    // [1, 2, 3]; that is two moves.
    for (int row = 0; row < static_cast<int>(staying.size()); ++row) {
        const int wanted = staying[static_cast<std::size_t>(row)];
        if (current[static_cast<std::size_t>(row)] == wanted)
            continue;
        // Past mostMoves, the rest is done as one reset straight to next, with the same count and
        // cursor signals as the normal path.
        if (++moves > mostMoves) {
            beginResetModel();
            m_rows.clear();
            m_rows.reserve(next.size());
            for (const int position : next)
                m_rows.push_back(m_prepared->workspaces[static_cast<std::size_t>(position)]);
            m_positions = std::move(next);
            endResetModel();
            if (count() != before)
                emit countChanged();
            emit cursorOnResultChanged();
            return;
        }
        const int from = static_cast<int>(std::find(at(current, row + 1), current.end(), wanted) - current.begin());
        // from always lies below row, and for an upward move Qt's destination is the target row
        // itself.
        beginMoveRows({}, from, from, {}, row);
        // The element at from comes to row, and the rows between slide down by one, which is
        // exactly what the move signal tells the views.
        std::rotate(at(current, row), at(current, from), at(current, from + 1));
        std::rotate(at(m_rows, row), at(m_rows, from), at(m_rows, from + 1));
        endMoveRows();
    }

    // The new rows, front to back, a run at a time.
    for (int first = 0; first < static_cast<int>(next.size());) {
        // Runs of new positions go in at their final rows. This is valid because the rows before
        // each run already equal next's earlier entries.
        if (inPrevious[static_cast<std::size_t>(next[static_cast<std::size_t>(first)])]) {
            ++first;
            continue;
        }
        int end = first;
        while (end < static_cast<int>(next.size())
            && !inPrevious[static_cast<std::size_t>(next[static_cast<std::size_t>(end)])])
            ++end;
        beginInsertRows({}, first, end - 1);
        std::vector<app::WorkspaceRef> added;
        added.reserve(static_cast<std::size_t>(end - first));
        for (int row = first; row < end; ++row)
            added.push_back(m_prepared->workspaces[static_cast<std::size_t>(next[static_cast<std::size_t>(row)])]);
        m_rows.insert(at(m_rows, first), added.begin(), added.end());
        endInsertRows();
        first = end;
    }

    // m_positions takes next only here; until now the removals and moves were tracked through
    // current.
    m_positions = std::move(next);
    if (count() != before)
        emit countChanged();
    // The cursor stays where it is; whether it stands on a result may have changed.
    emit cursorOnResultChanged();
}

// prepare renumbers the shown rows for the new Prepared, and refresh diffs them against the new
// filter, so rows whose record stays keep their views.
void LibraryResultsModel::rebuild()
{
    prepare();
    refresh();
}

namespace {

// Whether the source's rows first..last are all workspaces (no empty reference).
bool allValid(const std::vector<app::WorkspaceRef>& items, int first, int last)
{
    // A range outside the source also counts as not valid, so the caller rebuilds.
    if (first < 0 || last < first || last >= static_cast<int>(items.size()))
        return false;
    return std::all_of(items.begin() + first, items.begin() + last + 1,
        [](const app::WorkspaceRef& workspace) { return workspace.valid(); });
}

// Adds `by` to every position at or after `from`.
void shift(std::vector<int>& positions, int from, int by)
{
    // Called with by = 1 at an inserted position, and with by = -1 from one past a removed one. A
    // -1 in m_positions is below any from ≥ 0, so it stays -1.
    for (int& position : positions) {
        if (position >= from)
            position += by;
    }
}

} // namespace

void LibraryResultsModel::inserted(int first, int last)
{
    auto& prepared = *m_prepared;
    // Following in place needs Prepared to mirror the source row for row: aligned, every new row a
    // workspace, and Prepared shorter by exactly the inserted count.
    if (!m_source || !prepared.aligned || !allValid(m_source->items(), first, last)
        || prepared.workspaces.size() + static_cast<std::size_t>(last - first + 1) != m_source->items().size()) {
        rebuild();
        return;
    }
    const int before = count();
    // Items go in one at a time from first upward, each at its source position, so the positions
    // of the items already inserted are right.
    for (int position = first; position <= last; ++position) {
        const auto& workspace = m_source->items()[static_cast<std::size_t>(position)];
        // Positions at or after the new one are raised first, in every built index and in
        // m_positions, to free its number.
        for (auto& index : prepared.sorted) {
            if (index)
                shift(*index, position, 1);
        }
        shift(m_positions, position, 1);
        const auto at = static_cast<std::ptrdiff_t>(position);
        prepared.workspaces.insert(prepared.workspaces.begin() + at, workspace);
        prepared.entries.insert(prepared.entries.begin() + at, LibraryResults::entry(workspace.get(), m_collator));
        prepared.text.insert(static_cast<std::size_t>(position), prepared.entries[static_cast<std::size_t>(position)]);
        // The new position enters each built index at its sorted place; then follow() decides
        // whether it is shown, and at which row.
        putInIndexes(position);
        follow(position);
    }
    if (count() != before)
        emit countChanged();
    emit cursorOnResultChanged();
}

void LibraryResultsModel::removed(int first, int last)
{
    auto& prepared = *m_prepared;
    const auto removedRows = static_cast<std::size_t>(last - first) + 1;
    // Prepared still holds the removed items, so it must be exactly removedRows longer than the
    // source.
    if (!m_source || !prepared.aligned || first < 0 || last < first
        || static_cast<std::size_t>(last) >= prepared.workspaces.size()
        || prepared.workspaces.size() != m_source->items().size() + removedRows) {
        rebuild();
        return;
    }
    const int before = count();
    // From last down to first, so the positions not yet handled keep their numbers while each
    // later one goes.
    for (int position = last; position >= first; --position) {
        // A shown item first leaves its row, with its own remove signal.
        const auto found = std::find(m_positions.begin(), m_positions.end(), position);
        if (found != m_positions.end()) {
            const int row = static_cast<int>(found - m_positions.begin());
            beginRemoveRows({}, row, row);
            m_positions.erase(found);
            m_rows.erase(m_rows.begin() + row);
            endRemoveRows();
        }
        // This runs before the entry is erased, because the item's place in each index is found by
        // comparing entries.
        takeFromIndexes(position);
        const auto at = static_cast<std::ptrdiff_t>(position);
        prepared.workspaces.erase(prepared.workspaces.begin() + at);
        prepared.entries.erase(prepared.entries.begin() + at);
        prepared.text.remove(static_cast<std::size_t>(position));
        // Only after that does every position past the removed one drop by one, in the indexes and
        // in the shown rows alike.
        for (auto& index : prepared.sorted) {
            if (index)
                shift(*index, position + 1, -1);
        }
        shift(m_positions, position + 1, -1);
    }
    if (count() != before)
        emit countChanged();
    emit cursorOnResultChanged();
}

void LibraryResultsModel::changed(int first, int last)
{
    auto& prepared = *m_prepared;
    // A data change needs Prepared and the source to be the same length, besides being aligned.
    if (!m_source || !prepared.aligned || !allValid(m_source->items(), first, last)
        || prepared.workspaces.size() != m_source->items().size()) {
        rebuild();
        return;
    }
    const int before = count();
    for (int position = first; position <= last; ++position) {
        const auto& workspace = m_source->items()[static_cast<std::size_t>(position)];
        const auto at = static_cast<std::size_t>(position);
        if (prepared.workspaces[at].shared() == workspace.shared())
            continue; // the same record: nothing to show
        // The position leaves each index while its old entry still gives its old sorted place, and
        // goes back in after the entry is replaced, so the indexes stay sorted.
        takeFromIndexes(position);
        prepared.workspaces[at] = workspace;
        prepared.entries[at] = LibraryResults::entry(workspace.get(), m_collator);
        prepared.text.replace(at, prepared.entries[at]);
        putInIndexes(position);
        // follow() inserts, removes or moves its row according to the new entry, and emits
        // dataChanged for a row it keeps.
        follow(position);
    }
    if (count() != before)
        emit countChanged();
    emit cursorOnResultChanged();
}

void LibraryResultsModel::moved(int first, int last, int destination)
{
    auto& prepared = *m_prepared;
    const int size = static_cast<int>(prepared.workspaces.size());
    // Only a one-row move of an aligned source is followed; a multi-row move rebuilds.
    if (!m_source || !prepared.aligned || first != last || first < 0 || first >= size || destination < 0
        || destination > size || prepared.workspaces.size() != m_source->items().size()) {
        rebuild();
        return;
    }
    const int from = first;
    // Qt's destination is the row the item goes before: moving row 2 with destination 5 lands it
    // at 4, while destination 1 lands it at 1.
    const int to = destination > from ? destination - 1 : destination;
    // A destination equal to from or from + 1 leaves the row where it was.
    if (to == from)
        return;
    // Out of each sorted index while its entry is where the index has it.
    takeFromIndexes(from);
    // One move for each item between (a rotation would swap them, three moves each).
    const auto rotate = [&](auto& items) {
        const auto at = [&](int i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
        auto moving = std::move(*at(from));
        if (to > from)
            std::move(at(from + 1), at(to + 1), at(from));
        else
            std::move_backward(at(to), at(from), at(from + 1));
        *at(to) = std::move(moving);
    };
    rotate(prepared.workspaces);
    rotate(prepared.entries);
    // The search text moves the same way, so it keeps the shared numbering.
    prepared.text.move(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
    // Every position between takes its new number; the others keep their order.
    const auto renumber = [&](int& position) {
        if (position == from)
            position = to;
        else if (to > from && position > from && position <= to)
            --position;
        else if (to < from && position >= to && position < from)
            ++position;
    };
    // The entries are unchanged, so the built indexes and the shown rows keep their order; only
    // the numbers change.
    for (auto& index : prepared.sorted) {
        if (index)
            std::for_each(index->begin(), index->end(), renumber);
    }
    std::for_each(m_positions.begin(), m_positions.end(), renumber);
    putInIndexes(to);
    // Its result moves only when its place among ties changed.
    follow(to, false);
}

// Hands the caller each built index, together with the lower bound of `position` in it under that
// index's own order; the caller then erases or inserts there.
template <typename Change> void LibraryResultsModel::forEachIndex(int position, Change change)
{
    auto& prepared = *m_prepared;
    for (std::size_t order = 0; order < prepared.sorted.size(); ++order) {
        auto& index = prepared.sorted[order];
        if (!index)
            continue;
        // The slot number is the order, as sortedIndex fills it.
        const auto by = static_cast<LibraryResults::WorkspaceOrder>(order);
        // Where `position` stands, or would stand, in this order.
        const auto place = std::lower_bound(index->begin(), index->end(), position,
            [&](int a, int b) { return LibraryResults::before(prepared.entries, by, a, b); });
        change(*index, place);
    }
}

void LibraryResultsModel::takeFromIndexes(int position)
{
    forEachIndex(position, [position](std::vector<int>& index, std::vector<int>::iterator place) {
        // If the bound does not hold the position, the whole index is searched, so the position is
        // still erased.
        if (place == index.end() || *place != position)
            place = std::find(index.begin(), index.end(), position); // (never, as the index is sorted)
        // A position absent from the index leaves the index unchanged.
        if (place != index.end())
            index.erase(place);
    });
}

void LibraryResultsModel::putInIndexes(int position)
{
    // Inserting at the lower bound keeps each index sorted by its order.
    forEachIndex(position,
        [position](std::vector<int>& index, std::vector<int>::iterator place) { index.insert(place, position); });
}

void LibraryResultsModel::follow(int position, bool changedData)
{
    const auto& prepared = *m_prepared;
    const auto& workspace = prepared.workspaces[static_cast<std::size_t>(position)];
    // from is the row that shows this position, or -1 when it is not shown.
    const auto found = std::find(m_positions.begin(), m_positions.end(), position);
    const int from = found == m_positions.end() ? -1 : static_cast<int>(found - m_positions.begin());
    const QString trimmed = LibraryResults::trimmedQuery(m_query);
    // A query that is blank after trimming lists everything; otherwise only this one entry is
    // matched against the query.
    const bool listed
        = trimmed.isEmpty() || prepared.text.matchingAt(prepared.entries, static_cast<std::size_t>(position), trimmed);
    if (!listed) {
        // An entry that no longer matches leaves its row, if it had one.
        if (from >= 0) {
            beginRemoveRows({}, from, from);
            m_positions.erase(found);
            m_rows.erase(m_rows.begin() + from);
            endRemoveRows();
        }
        return;
    }
    // Its row among the other results, which are in the order already.
    const auto order = currentOrder();
    const auto less = [&](int a, int b) { return LibraryResults::before(prepared.entries, order, a, b); };
    const auto begin = m_positions.begin();
    int to = 0;
    // A new result goes in before the first row that does not sort before it.
    if (from < 0) {
        to = static_cast<int>(std::lower_bound(begin, m_positions.end(), position, less) - begin);
        beginInsertRows({}, to, to);
        m_positions.insert(begin + to, position);
        m_rows.insert(m_rows.begin() + to, workspace);
        endInsertRows();
        return;
    }
    // The rows above are searched first, and only when all of them sort before it are the rows
    // below searched, stepping back one. Example: rows [a, b, X, c, d] with X now after c: the
    // bound below is 4, so to is 3, giving [a, b, c, X, d].
    to = static_cast<int>(std::lower_bound(begin, begin + from, position, less) - begin);
    if (to == from)
        to = static_cast<int>(std::lower_bound(begin + from + 1, m_positions.end(), position, less) - begin) - 1;
    if (to != from) {
        // For a downward move, Qt counts the destination before the row is taken out, hence to +
        // 1: moving row 2 to row 3 uses destination 4.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        // One move for each row between (a rotation would swap them, three moves each).
        const auto shift = [&](auto& rows) {
            const auto at = [&](int i) { return rows.begin() + static_cast<std::ptrdiff_t>(i); };
            auto moving = std::move(*at(from));
            if (to > from)
                std::move(at(from + 1), at(to + 1), at(from));
            else
                std::move_backward(at(to), at(from), at(from + 1));
            *at(to) = std::move(moving);
        };
        shift(m_positions);
        shift(m_rows);
        endMoveRows();
    }
    // The row takes the new reference even when it did not move, so data() gives the changed
    // record.
    m_rows[static_cast<std::size_t>(to)] = workspace;
    // A source move changes no data, so no dataChanged is emitted.
    if (!changedData)
        return;
    const QModelIndex row = index(to);
    emit dataChanged(row, row);
}

} // namespace kavelo::ui

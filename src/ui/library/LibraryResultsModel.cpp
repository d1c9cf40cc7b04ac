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

struct LibraryResultsModel::Prepared {
    std::vector<app::WorkspaceRef> workspaces;
    std::vector<LibraryResults::Entry> entries;
    LibraryResults::SearchText text;
    // Each order's sorted index, made when the order is first used.
    std::array<std::optional<std::vector<int>>, 3> sorted;
};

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
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        const auto changed = [this] {
            prepare();
            refresh();
        };
        // (A reset, an insert, a removal or a changed row: the rows that stay keep their cards.)
        connect(m_source, &QAbstractItemModel::modelReset, this, changed);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, changed);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(m_source, &QAbstractItemModel::dataChanged, this, changed);
    }
    prepare();
    refresh();
    emit sourceChanged();
}

void LibraryResultsModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    refresh();
    emit queryChanged();
    setCursor(0);
}

void LibraryResultsModel::setOrder(int order)
{
    if (order == m_order || !LibraryResults::orderAt(order))
        return;
    m_order = order;
    // Every row may move: one reset.
    const int before = count();
    beginResetModel();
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
    return LibraryResults::label(LibraryResults::orderAt(m_order).value_or(LibraryResults::WorkspaceOrder::recent));
}

QStringList LibraryResultsModel::orderLabels() const
{
    QStringList out;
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
    return LibraryCursor::onResult(m_cursor, count());
}

void LibraryResultsModel::moveDown()
{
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
    kept.reserve(m_prepared->workspaces.size());
    for (std::size_t i = 0; i < m_prepared->workspaces.size(); ++i)
        kept.emplace(m_prepared->workspaces[i].shared().get(), i);

    auto prepared = std::make_unique<Prepared>();
    if (m_source) {
        const auto& items = m_source->items();
        prepared->workspaces.reserve(items.size());
        prepared->entries.reserve(items.size());
        for (const auto& workspace : items) {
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
    prepared->text = LibraryResults::SearchText(prepared->entries);
    // The rows' positions in the new list (-1: gone).
    std::unordered_map<const Workspace*, int> positions;
    positions.reserve(prepared->workspaces.size());
    for (std::size_t i = 0; i < prepared->workspaces.size(); ++i)
        positions.emplace(prepared->workspaces[i].shared().get(), static_cast<int>(i));
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const auto found = positions.find(m_rows[row].shared().get());
        m_positions[row] = found == positions.end() ? -1 : found->second;
    }
    m_prepared = std::move(prepared);
}

const std::vector<int>& LibraryResultsModel::sortedIndex()
{
    const auto order = LibraryResults::orderAt(m_order).value_or(LibraryResults::WorkspaceOrder::recent);
    auto& index = m_prepared->sorted[static_cast<std::size_t>(order)];
    if (!index)
        index = LibraryResults::sorted(m_prepared->entries, order);
    return *index;
}

void LibraryResultsModel::refresh()
{
    const std::vector<int> previous = m_positions;
    change(previous, LibraryResults::filtered(m_prepared->entries, m_prepared->text, sortedIndex(), m_query));
}

void LibraryResultsModel::change(const std::vector<int>& previous, std::vector<int> next)
{
    const int before = count();
    const std::size_t size = m_prepared->workspaces.size();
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
    for (const int position : next) {
        if (inPrevious[static_cast<std::size_t>(position)])
            staying.push_back(position);
    }
    int moves = 0;
    for (int row = 0; row < static_cast<int>(staying.size()); ++row) {
        const int wanted = staying[static_cast<std::size_t>(row)];
        if (current[static_cast<std::size_t>(row)] == wanted)
            continue;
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
        beginMoveRows({}, from, from, {}, row);
        std::rotate(at(current, row), at(current, from), at(current, from + 1));
        std::rotate(at(m_rows, row), at(m_rows, from), at(m_rows, from + 1));
        endMoveRows();
    }

    // The new rows, front to back, a run at a time.
    for (int first = 0; first < static_cast<int>(next.size());) {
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

    m_positions = std::move(next);
    if (count() != before)
        emit countChanged();
    // The cursor stays where it is; whether it stands on a result may have changed.
    emit cursorOnResultChanged();
}

} // namespace kavelo::ui

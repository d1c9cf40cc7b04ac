#include "ui/library/LibraryResultsModel.h"

#include "engine/model/Workspace.h"
#include "ui/library/logic/LibraryCursor.h"
#include "ui/library/logic/LibraryResults.h"
#include "ui/library/logic/LibraryTexts.h"

namespace kavelo::ui {

struct LibraryResultsModel::Prepared {
    std::vector<app::WorkspaceRef> workspaces;
    std::vector<LibraryResults::Entry> entries;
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
    refresh();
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
    auto prepared = std::make_unique<Prepared>();
    if (m_source) {
        prepared->workspaces = m_source->items();
        prepared->entries.reserve(prepared->workspaces.size());
        for (const auto& workspace : prepared->workspaces) {
            if (workspace.valid())
                prepared->entries.push_back(LibraryResults::entry(workspace.get(), m_collator));
        }
        std::erase_if(prepared->workspaces, [](const app::WorkspaceRef& w) { return !w.valid(); });
    }
    m_prepared = std::move(prepared);
}

void LibraryResultsModel::refresh()
{
    const auto order = LibraryResults::orderAt(m_order).value_or(LibraryResults::WorkspaceOrder::recent);
    const auto positions = LibraryResults::results(m_prepared->entries, m_query, order);
    std::vector<app::WorkspaceRef> rows;
    rows.reserve(positions.size());
    for (const int position : positions)
        rows.push_back(m_prepared->workspaces[static_cast<std::size_t>(position)]);
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (count() != before)
        emit countChanged();
    // The cursor stays where it is; whether it stands on a result may have changed.
    emit cursorOnResultChanged();
}

} // namespace kavelo::ui

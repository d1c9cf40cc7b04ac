/*
 * A list model that mirrors a RestoreRun's item list row for row, turning each item into display
 * values through RestoreTexts. setRun rewires the run's and its items' signals and resets the
 * rows. setWorkspaces wires the workspace list so that findCurrent keeps m_current matched to the
 * run's workspace. title, subtitle and reached are computed on each read and announced together
 * through changed.
 */
#include "ui/restore/RestoreProgress.h"

#include "engine/model/Workspace.h"
#include "ui/restore/logic/RestoreTexts.h"

namespace kavelo::ui {

namespace {

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

RestoreProgress::RestoreProgress(QObject* parent)
    : QAbstractListModel(parent)
{
}

void RestoreProgress::setRun(app::RestoreRun* run)
{
    if (run == m_run)
        return;
    // The old run's connections are dropped first, so its late signals and its items' signals no
    // longer reach this model.
    for (const auto& connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    // Between the begin and end calls, the row count switches to the new run's item count.
    beginResetModel();
    m_run = run;
    endResetModel();
    if (run) {
        auto* items = run->items();
        // The report appears when the run finishes, and title and subtitle depend on it.
        m_connections << connect(run, &app::RestoreRun::finished, this, &RestoreProgress::changed);
        // The run only ever appends items.
        m_connections << connect(items, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
        // Inserts are forwarded with the items model's own range, so rows here stay one-to-one
        // with the run's items.
        m_connections << connect(items, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        // New items change the subtitle and the reached list, so both are re-read.
        m_connections << connect(items, &app::RestoreItemListModel::countChanged, this, &RestoreProgress::changed);
        // A run that goes takes its rows with it.
        m_connections << connect(run, &QObject::destroyed, this, [this] {
            // A reset makes views drop the rows and re-read the count.
            beginResetModel();
            endResetModel();
            emit changed();
        });
    }
    // Clears the last-seen workspace so that findCurrent starts from the new run's record, not the
    // previous run's.
    m_current = {};
    findCurrent();
    emit runChanged();
    emit changed();
}

void RestoreProgress::setWorkspaces(app::WorkspaceListModel* workspaces)
{
    if (workspaces == m_workspaces)
        return;
    // Removes every connection from the old list to this object.
    if (m_workspaces)
        disconnect(m_workspaces, nullptr, this, nullptr);
    m_workspaces = workspaces;
    if (workspaces) {
        // A changed row, a row come back, a new list (a removed row leaves the one last seen).
        connect(workspaces, &QAbstractItemModel::dataChanged, this, &RestoreProgress::findCurrent);
        connect(workspaces, &QAbstractItemModel::modelReset, this, &RestoreProgress::findCurrent);
        connect(workspaces, &QAbstractItemModel::rowsInserted, this, &RestoreProgress::findCurrent);
        connect(workspaces, &QAbstractItemModel::rowsMoved, this, &RestoreProgress::findCurrent);
    }
    emit workspacesChanged();
    findCurrent();
}

void RestoreProgress::findCurrent()
{
    const app::WorkspaceRef run = workspace();
    // Starts from the last-seen entry, or the run's own record when there is none. A listed row
    // then overrides it, so a workspace that left the list keeps the name and colour it was last
    // seen with.
    app::WorkspaceRef found = m_current.valid() ? m_current : run;
    if (run.valid() && m_workspaces) {
        if (const int row = m_workspaces->rowOf(run.get().id()); row >= 0)
            found = m_workspaces->at(row);
    }
    // Only validity, name and colour are compared. A change to any other field updates m_current
    // without a signal, and a change to a different workspace's row emits nothing.
    const bool same = found.valid() == m_current.valid()
        && (!found.valid() || (found.get().name == m_current.get().name && found.get().color == m_current.get().color));
    m_current = found;
    if (same)
        return;
    emit currentChanged();
    emit changed();
}

QString RestoreProgress::title() const
{
    if (!m_run || !m_current.valid())
        return {};
    // Empty until both a run and a workspace are known.
    return qt(RestoreTexts::title(m_current.name().toStdString(), m_run->report()));
}

QString RestoreProgress::subtitle() const
{
    if (!m_run)
        return {};
    return qt(RestoreTexts::subtitle(m_run->items()->items(), m_run->report()));
}

QStringList RestoreProgress::reached() const
{
    QStringList out;
    if (!m_run)
        return out;
    // Keeps each bundle identifier once, in order of first appearance.
    for (const auto& item : m_run->items()->items()) {
        const auto bundle = qt(item.bundleIdentifier);
        if (!out.contains(bundle))
            out.push_back(bundle);
    }
    return out;
}

int RestoreProgress::rowCount(const QModelIndex& parent) const
{
    // No run means no rows. As a flat list, a valid parent has no children.
    return parent.isValid() || !m_run ? 0 : m_run->items()->count();
}

QVariant RestoreProgress::data(const QModelIndex& index, int role) const
{
    if (!m_run || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto& items = m_run->items()->items();
    // A second bound check against the item vector itself, since the row count comes from the
    // items model's count.
    if (static_cast<std::size_t>(index.row()) >= items.size())
        return {};
    const auto& item = items[static_cast<std::size_t>(index.row())];
    switch (role) {
    // The display role and the text role give the same string.
    case Qt::DisplayRole:
    case TextRole:
        return qt(RestoreTexts::rowText(item));
    case ReasonRole:
        return qt(RestoreTexts::reason(item));
    case TooltipRole:
        return qt(RestoreTexts::tooltip(item));
    case StatusRole:
        // Sent as an int so that QML can compare it with the ThemePalette::Status values.
        return static_cast<int>(RestoreTexts::status(item.status));
    case BundleIdentifierRole:
        return qt(item.bundleIdentifier);
    default:
        return {};
    }
}

QHash<int, QByteArray> RestoreProgress::roleNames() const
{
    return { { TextRole, "text" }, { ReasonRole, "reason" }, { TooltipRole, "tooltip" }, { StatusRole, "status" },
        { BundleIdentifierRole, "bundleIdentifier" } };
}

} // namespace kavelo::ui

#include "ui/review/WorkspaceDetail.h"

#include "app/WorkspaceNames.h"
#include "engine/model/Workspace.h"
#include "engine/model/WorkspaceSnapshot.h"
#include "ui/logic/Texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kavelo::ui {

namespace {

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

QString qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

double milliseconds(Timestamp time)
{
    const std::int64_t whole = time.unixMicroseconds() / 1000;
    return static_cast<double>(whole);
}

// Whether two snapshots hold the same, field by field (the records have no equality of their
// own; their parts do). A field added to the records must be compared here: the sizes below
// fail the build until it is.
bool sameApplication(const ApplicationSnapshot& a, const ApplicationSnapshot& b)
{
    static_assert(sizeof(ApplicationSnapshot)
            == 2 * sizeof(std::string) + sizeof(std::optional<Url>) + sizeof(std::vector<WindowSnapshot>)
                + sizeof(std::optional<AppContext>),
        "compare the new field of ApplicationSnapshot");
    return a.bundleIdentifier == b.bundleIdentifier && a.name == b.name && a.applicationURL == b.applicationURL
        && a.windows == b.windows && a.context == b.context;
}

bool sameSnapshot(const WorkspaceSnapshot& a, const WorkspaceSnapshot& b)
{
    static_assert(sizeof(WorkspaceSnapshot)
            == sizeof(Timestamp) + sizeof(std::vector<DisplaySnapshot>)
                + sizeof(std::optional<std::vector<DesktopSnapshot>>) + sizeof(std::optional<std::vector<std::string>>)
                + sizeof(std::vector<ApplicationSnapshot>),
        "compare the new field of WorkspaceSnapshot");
    return a.capturedAt == b.capturedAt && a.displays == b.displays && a.desktops == b.desktops && a.notes == b.notes
        && std::equal(a.applications.begin(), a.applications.end(), b.applications.begin(), b.applications.end(),
            sameApplication);
}

// The clean-slate choice the picker shows for `workspace`: its own, else "keep".
QString cleanSlateOf(const app::WorkspaceRef& workspace)
{
    if (workspace.valid() && workspace.get().cleanSlate)
        return qt(rawValue(*workspace.get().cleanSlate));
    return QStringLiteral("keep");
}

// The times as the sheet gives them (NaN for none).
double savedAtOf(const app::WorkspaceRef& workspace)
{
    if (!workspace.valid())
        return std::numeric_limits<double>::quiet_NaN();
    return milliseconds(workspace.get().updatedAt);
}

double lastRestoredAtOf(const app::WorkspaceRef& workspace)
{
    if (!workspace.valid() || !workspace.get().lastRestoredAt)
        return std::numeric_limits<double>::quiet_NaN();
    return milliseconds(*workspace.get().lastRestoredAt);
}

// Whether two of those times are the same (none being the same as none).
bool sameTime(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

WorkspaceDetail::WorkspaceDetail(QObject* parent)
    : QObject(parent)
{
}

void WorkspaceDetail::setModel(app::AppModel* model)
{
    if (model == m_model)
        return;
    for (const auto& connection : m_listConnections)
        QObject::disconnect(connection);
    m_listConnections.clear();
    m_model = model;
    if (model) {
        // The stored record can change with any change of the list: a reset, or the one row an
        // operation (a rename here) put back.
        auto* list = model->workspaces();
        const auto changed = [this] {
            followList();
            followRecord();
        };
        m_listConnections = {
            connect(list, &QAbstractItemModel::modelReset, this, changed),
            connect(list, &QAbstractItemModel::rowsInserted, this, changed),
            connect(list, &QAbstractItemModel::rowsRemoved, this, changed),
            connect(list, &QAbstractItemModel::rowsMoved, this, changed),
            connect(list, &QAbstractItemModel::dataChanged, this, changed),
            // A rename asked for shows its name before its write has ended.
            connect(model, &app::AppModel::writesChanged, this, &WorkspaceDetail::followList),
        };
    }
    emit modelChanged();
    followList();
    readRecord();
}

void WorkspaceDetail::followList()
{
    app::WorkspaceRef listed;
    if (m_workspace.valid() && m_model) {
        const auto* list = m_model->workspaces();
        if (const int row = list->rowOf(m_workspace.get().id()); row >= 0) {
            listed = list->at(row);
            m_lastListed = listed;
        }
    }
    // The stored choice changed (written here, or in the file behind the program's back): the
    // picker shows it, so that a restore from the sheet follows what the file holds.
    if (listed.valid()) {
        if (QString mode = cleanSlateOf(listed); mode != m_listedCleanSlate) {
            m_listedCleanSlate = mode;
            if (mode != m_cleanSlate) {
                m_cleanSlate = std::move(mode);
                emit cleanSlateChanged();
            }
        }
    }
    // Told only when what the sheet shows of the list differs, each property on its own: a change
    // of another row, or a write that leaves the name as it was, changes nothing here.
    const auto now = listed.valid() ? listed : current();
    QString name = nameOf(now);
    const double saved = savedAtOf(now);
    const double restored = lastRestoredAtOf(now);
    const bool first = !m_followed;
    const bool currentDiffers = first || !(now == m_shownCurrent);
    const bool nameDiffers = first || name != m_shownName;
    const bool savedDiffers = first || !sameTime(saved, m_shownSavedAt);
    const bool restoredDiffers = first || !sameTime(restored, m_shownLastRestoredAt);
    m_followed = true;
    m_shownCurrent = now;
    m_shownName = std::move(name);
    m_shownSavedAt = saved;
    m_shownLastRestoredAt = restored;
    if (currentDiffers)
        emit currentChanged();
    if (nameDiffers)
        emit storedNameChanged();
    if (savedDiffers)
        emit savedAtChanged();
    if (restoredDiffers)
        emit lastRestoredAtChanged();
}

void WorkspaceDetail::followRecord()
{
    // The list's entry for the workspace changed since its record was read (a write here, or its
    // file changed behind the program's back): the record is read again, so that the sheet shows
    // what the file holds now; so is a record that could not be read (its file was being written
    // as the sheet opened). A workspace the list no longer holds keeps the record read.
    if (!m_workspace.valid() || !m_model)
        return;
    const auto* list = m_model->workspaces();
    const int row = list->rowOf(m_workspace.get().id());
    if (row < 0 || list->at(row) == m_readFrom)
        return;
    readRecord();
}

void WorkspaceDetail::setWorkspace(const app::WorkspaceRef& workspace)
{
    if (workspace == m_workspace)
        return;
    m_workspace = workspace;
    m_lastListed = {};
    resetCleanSlate();
    emit workspaceChanged();
    followList();
    readRecord();
}

void WorkspaceDetail::restart()
{
    resetCleanSlate();
    if (m_record.valid() && current() == m_readFrom)
        return;
    readRecord();
}

void WorkspaceDetail::readRecord()
{
    const auto before = record();
    m_readFrom = current();
    auto read = m_workspace.isListForm() && m_model ? m_model->wholeWorkspace(m_workspace) : app::WorkspaceRef();
    // The workspace's record read again with the snapshot the sheet shows (a rename, a clean-slate
    // choice): the record read before stays, so that the picture and the rows made of it are not
    // made again for the same.
    if (m_record.valid() && read.valid() && m_record.get().id() == read.get().id()
        && sameSnapshot(m_record.get().snapshot, read.get().snapshot))
        return;
    m_record = std::move(read);
    if (!(record() == before))
        emit recordChanged();
}

void WorkspaceDetail::resetCleanSlate()
{
    QString mode = cleanSlateOf(m_workspace);
    m_listedCleanSlate = mode;
    if (mode != m_cleanSlate) {
        m_cleanSlate = mode;
        emit cleanSlateChanged();
    }
}

app::WorkspaceRef WorkspaceDetail::current() const
{
    if (!m_workspace.valid() || !m_model)
        return m_workspace;
    const auto* list = m_model->workspaces();
    if (const int row = list->rowOf(m_workspace.get().id()); row >= 0)
        return list->at(row);
    // No longer listed (its file went): the workspace as it was last listed, renames included.
    return m_lastListed.valid() ? m_lastListed : m_workspace;
}

QString WorkspaceDetail::storedName() const
{
    return nameOf(current());
}

QString WorkspaceDetail::nameOf(const app::WorkspaceRef& workspace) const
{
    if (!workspace.valid())
        return {};
    return m_model ? m_model->nameOf(workspace) : workspace.name();
}

double WorkspaceDetail::savedAt() const
{
    return savedAtOf(current());
}

double WorkspaceDetail::lastRestoredAt() const
{
    return lastRestoredAtOf(current());
}

QString WorkspaceDetail::applicationsText() const
{
    const auto workspace = record();
    const auto n = workspace.valid() ? workspace.get().snapshot.applications.size() : 0;
    return qt(Texts::count(static_cast<std::int64_t>(n), "app"));
}

QString WorkspaceDetail::windowsText() const
{
    return qt(Texts::count(record().windowCount(), "window"));
}

QString WorkspaceDetail::displaysText() const
{
    const auto workspace = record();
    const auto n = workspace.valid() ? workspace.get().snapshot.displays.size() : 0;
    return qt(Texts::count(static_cast<std::int64_t>(n), "display"));
}

QString WorkspaceDetail::desktopsText() const
{
    const auto workspace = record();
    const auto n = workspace.valid() ? static_cast<std::int64_t>(workspace.snapshot().get().desktopCount()) : 0;
    return n >= 2 ? qt(Texts::count(n, "desktop")) : QString();
}

bool WorkspaceDetail::isRename(const QString& name) const
{
    const auto trimmed = app::WorkspaceNames::trimmed(name.toStdString());
    return !trimmed.empty() && qt(trimmed) != storedName();
}

QString WorkspaceDetail::submitName(const QString& name)
{
    if (m_model && isRename(name))
        m_model->rename(current(), name);
    return storedName();
}

void WorkspaceDetail::chooseCleanSlate(const QString& mode)
{
    if (mode == m_cleanSlate || !parseCleanSlateMode(mode.toStdString()))
        return;
    m_cleanSlate = mode;
    emit cleanSlateChanged();
    if (m_model)
        m_model->setCleanSlate(current(), mode);
}

} // namespace kavelo::ui

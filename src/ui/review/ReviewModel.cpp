/*
 * A list model over a CaptureDraft's snapshot for the review sheet: one row per captured
 * application, with its windows and addresses as lists of maps. A summary, a save rule and a
 * window count come from the draft's filtered snapshot. Rows are built by ReviewRows from the
 * draft's exclusion sets and the home path, and any change rebuilds every row, then diffs the
 * result against the current rows. The tick setters only change the draft's exclusions; the rows
 * follow when the draft emits exclusionsChanged.
 */
#include "ui/review/ReviewModel.h"

#include "engine/model/WorkspaceSnapshot.h"
#include "ui/review/logic/ReviewRows.h"

#include <QDir>

namespace kavelo::ui {

namespace {

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// Converts the QString keys to std::string, the form ReviewRows compares against.
CaptureFilter::KeySet keys(const QStringList& list)
{
    CaptureFilter::KeySet set;
    for (const auto& key : list)
        set.insert(key.toStdString());
    return set;
}

} // namespace

// A whole row, compared as one value, so that rebuild can tell which rows changed.
struct ReviewModel::Row {
    QString bundleIdentifier;
    QString name;
    QString detail;
    QString applicationUrl;
    bool ticked = true;
    QVariantList windows;
    QVariantList addresses;

    bool operator==(const Row&) const = default;
};

// The home path starts as the user's home directory and is passed to ReviewRows::row for each
// application.
ReviewModel::ReviewModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_homePath(QDir::homePath())
{
}

ReviewModel::~ReviewModel() = default;

void ReviewModel::setDraft(app::CaptureDraft* draft)
{
    if (draft == m_draft)
        return;
    // On the first call both handles are empty, and disconnecting them does nothing.
    QObject::disconnect(m_connection);
    QObject::disconnect(m_destroyedConnection);
    m_draft = draft;
    if (draft) {
        // Exclusion changes keep the row count, so the rows are updated in place and views keep
        // their delegates and positions.
        m_connection = connect(draft, &app::CaptureDraft::exclusionsChanged, this, [this] { rebuild(false); });
        // A saved or discarded draft goes before the sheet does: the rows go with it.
        m_destroyedConnection = connect(draft, &QObject::destroyed, this, [this] {
            rebuild(true);
            emit draftChanged();
        });
    }
    // A new draft means a different snapshot, so the rows are always reset rather than diffed.
    rebuild(true);
    emit draftChanged();
}

void ReviewModel::setHomePath(const QString& path)
{
    if (path == m_homePath)
        return;
    m_homePath = path;
    // Only the texts built from the path change; the row count stays, so the diff path applies.
    rebuild(false);
    emit homePathChanged();
}

void ReviewModel::rebuild(bool reset)
{
    std::vector<std::unique_ptr<Row>> rows;
    QString summary;
    bool canSave = false;
    int windowCount = 0;
    // A draft without a valid snapshot gets no rows and the summary of an empty snapshot; no draft
    // at all gets an empty summary.
    if (m_draft && m_draft->snapshot().valid()) {
        ReviewRows::Exclusions exclusions { keys(m_draft->excludedApps()), keys(m_draft->excludedWindows()),
            keys(m_draft->excludedContextURLs()) };
        const std::string home = m_homePath.toStdString();
        for (const auto& application : m_draft->snapshot().get().applications) {
            const auto r = ReviewRows::row(application, exclusions, home);
            auto row = std::make_unique<Row>();
            row->bundleIdentifier = qt(r.bundleIdentifier);
            row->name = qt(r.name);
            row->detail = qt(r.detail);
            row->applicationUrl = qt(r.applicationURL);
            row->ticked = r.ticked;
            for (const auto& w : r.windows) {
                // These map keys are the names QML delegates read for each window; the index is
                // widened to qlonglong for QVariant.
                row->windows.push_back(QVariantMap { { "key", qt(w.key) }, { "index", qlonglong(w.index) },
                    { "label", qt(w.label) }, { "document", qt(w.document) }, { "desktop", qt(w.desktop) },
                    { "fullscreen", w.fullscreen }, { "ticked", w.ticked }, { "enabled", w.enabled } });
            }
            for (const auto& a : r.addresses) {
                row->addresses.push_back(QVariantMap { { "key", qt(a.key) }, { "text", qt(a.text) },
                    { "symbol", qt(a.symbol) }, { "ticked", a.ticked }, { "enabled", a.enabled } });
            }
            rows.push_back(std::move(row));
        }
        // The filtered snapshot is taken once and gives both the summary and the save rule.
        const auto filtered = m_draft->filteredSnapshot();
        summary = qt(ReviewRows::summary(filtered.get()));
        canSave = ReviewRows::canSave(filtered.get());
        windowCount = static_cast<int>(filtered.get().windowCount());
    } else if (m_draft) {
        summary = qt(ReviewRows::summary(WorkspaceSnapshot {}));
    }

    // A different row count forces a reset. With the same count, rows are compared one by one and
    // only those that differ emit dataChanged. For example, unticking one window changes that
    // application's row alone, so one index is signalled.
    if (reset || rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    } else {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (*rows[i] == *m_rows[i])
                continue;
            // The moved-from slot in rows is left empty, but rows is discarded when the function
            // returns.
            m_rows[i] = std::move(rows[i]);
            const auto at = index(static_cast<int>(i));
            emit dataChanged(at, at);
        }
    }
    // One signal covers summary, canSave and windowCount, and it fires only if any of them
    // changed.
    if (summary != m_summary || canSave != m_canSave || windowCount != m_windowCount) {
        m_summary = summary;
        m_canSave = canSave;
        m_windowCount = windowCount;
        emit summaryChanged();
    }
}

app::SnapshotRef ReviewModel::snapshot() const
{
    return m_draft ? m_draft->snapshot() : app::SnapshotRef();
}

QStringList ReviewModel::notes() const
{
    QStringList out;
    // Computed from the unfiltered snapshot on every read; nothing is cached.
    if (m_draft && m_draft->snapshot().valid()) {
        for (const auto& note : ReviewRows::notes(m_draft->snapshot().get()))
            out.push_back(qt(note));
    }
    return out;
}

int ReviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ReviewModel::data(const QModelIndex& index, int role) const
{
    // Rows outside the list give an empty value instead of indexing past m_rows.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Row& row = *m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case BundleIdentifierRole:
        return row.bundleIdentifier;
    case NameRole:
        return row.name;
    case DetailRole:
        return row.detail;
    case ApplicationUrlRole:
        return row.applicationUrl;
    case TickedRole:
        return row.ticked;
    case WindowsRole:
        return row.windows;
    case AddressesRole:
        return row.addresses;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReviewModel::roleNames() const
{
    return { { BundleIdentifierRole, "bundleIdentifier" }, { NameRole, "name" }, { DetailRole, "detail" },
        { ApplicationUrlRole, "applicationUrl" }, { TickedRole, "ticked" }, { WindowsRole, "windows" },
        { AddressesRole, "addresses" } };
}

void ReviewModel::setApplicationTicked(const QString& bundleIdentifier, bool ticked)
{
    // Ticked maps to not excluded. Without a draft the call does nothing; with one, the row
    // changes once exclusionsChanged triggers a rebuild.
    if (m_draft)
        m_draft->setAppExcluded(bundleIdentifier, !ticked);
}

void ReviewModel::setWindowTicked(const QString& windowKey, bool ticked)
{
    // Same inversion, keyed by the window's key from the windows role.
    if (m_draft)
        m_draft->setWindowExcluded(windowKey, !ticked);
}

void ReviewModel::setAddressTicked(const QString& addressKey, bool ticked)
{
    // Same inversion, keyed by the address's key from the addresses role.
    if (m_draft)
        m_draft->setContextURLExcluded(addressKey, !ticked);
}

} // namespace kavelo::ui

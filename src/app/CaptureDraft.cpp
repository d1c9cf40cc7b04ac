/*
 * Holds one capture under review behind a private struct. The struct keeps the snapshot, the name,
 * icon and colour, three sets of exclusion keys and the workspace being updated. Setters store a
 * value and emit their signal only when it differs, and QML sees each key set as a sorted string
 * list. filteredSnapshot runs CaptureFilter over the stored snapshot with the current sets on
 * every call. follow lets the draft track a newer listing of the workspace it updates without
 * losing what the person edited.
 */
#include "app/CaptureDraft.h"

#include "base/Uuid.h"
#include "engine/capture/CaptureFilter.h"
#include "engine/model/Workspace.h"
#include "platform/system/RandomSource.h"

#include <utility>

namespace kavelo::app {

struct CaptureDraft::Private {
    // Each draft gets its own identifier when its private struct is made, so two drafts of the
    // same snapshot still differ.
    Uuid id = Uuid::random();
    QString name;
    QString icon;
    QString color;
    SnapshotRef snapshot;
    CaptureFilter::KeySet excludedApps;
    CaptureFilter::KeySet excludedWindows;
    CaptureFilter::KeySet excludedContextURLs;
    WorkspaceRef updating;
    bool updatingListed = false;
    bool testRestoreAfterSave = false;
    bool saved = false;
};

namespace {

QStringList toList(const CaptureFilter::KeySet& set)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(set.size()));
    for (const auto& key : set)
        list.push_back(QString::fromStdString(key));
    // Sorting gives QML the same order for the same keys, whatever order the set iterates in.
    list.sort();
    return list;
}

CaptureFilter::KeySet toSet(const QStringList& list)
{
    CaptureFilter::KeySet set;
    for (const auto& key : list)
        set.insert(key.toStdString());
    return set;
}

// Changes one entry; true when the set changed.
bool setMember(CaptureFilter::KeySet& set, const QString& key, bool member)
{
    // insert's second is true only for a new key, and erase returns how many keys went. So adding
    // a key already present, or removing one that is absent, yields false and no signal follows.
    return member ? set.insert(key.toStdString()).second : set.erase(key.toStdString()) > 0;
}

} // namespace

CaptureDraft::CaptureDraft(SnapshotRef snapshot, WorkspaceRef updating, bool testRestoreAfterSave,
    platform::RandomSource& random, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->snapshot = std::move(snapshot);
    d->updating = std::move(updating);
    // This starts true exactly when there is a valid workspace to update.
    d->updatingListed = d->updating.valid();
    d->testRestoreAfterSave = testRestoreAfterSave;
    if (d->updating.valid()) {
        d->name = d->updating.name();
        d->icon = d->updating.icon();
        d->color = d->updating.color();
    } else {
        d->icon = QString::fromLatin1(defaultIcon);
        // The modulo keeps the index below the palette size, whatever random.index returns.
        const auto index = random.index(Workspace::colors.size()) % Workspace::colors.size();
        const auto color = Workspace::colors[index];
        d->color = QString::fromUtf8(color.data(), qsizetype(color.size()));
    }
}

CaptureDraft::~CaptureDraft() = default;

QString CaptureDraft::id() const
{
    return QString::fromStdString(d->id.toString());
}
QString CaptureDraft::name() const
{
    return d->name;
}
QString CaptureDraft::icon() const
{
    return d->icon;
}
QString CaptureDraft::color() const
{
    return d->color;
}
SnapshotRef CaptureDraft::snapshot() const
{
    return d->snapshot;
}
WorkspaceRef CaptureDraft::updating() const
{
    return d->updating;
}
bool CaptureDraft::updatingListed() const
{
    return d->updatingListed;
}
void CaptureDraft::setUpdatingListed(bool listed)
{
    // Listed can only be true while a valid workspace is being updated. Asking for true without
    // one stores false, and if the value was already false nothing is emitted.
    listed = listed && d->updating.valid();
    if (listed == d->updatingListed)
        return;
    d->updatingListed = listed;
    emit updatingListedChanged();
}
bool CaptureDraft::testRestoreAfterSave() const
{
    return d->testRestoreAfterSave;
}
bool CaptureDraft::saved() const
{
    return d->saved;
}
QStringList CaptureDraft::excludedApps() const
{
    return toList(d->excludedApps);
}
QStringList CaptureDraft::excludedWindows() const
{
    return toList(d->excludedWindows);
}
QStringList CaptureDraft::excludedContextURLs() const
{
    return toList(d->excludedContextURLs);
}

void CaptureDraft::setName(const QString& name)
{
    if (name == d->name)
        return;
    d->name = name;
    emit nameChanged();
}

void CaptureDraft::setIcon(const QString& icon)
{
    if (icon == d->icon)
        return;
    d->icon = icon;
    emit iconChanged();
}

void CaptureDraft::setColor(const QString& color)
{
    if (color == d->color)
        return;
    d->color = color;
    emit colorChanged();
}

void CaptureDraft::follow(const WorkspaceRef& listed)
{
    // This goes on only when both refs are valid, differ, and name the same workspace by id. A
    // listing of another workspace, or the same ref again, changes nothing.
    if (!d->updating.valid() || !listed.valid() || listed == d->updating || listed.get().id() != d->updating.get().id())
        return;
    // The old ref is kept because a field still equal to the old workspace's value was not edited.
    // Example: the draft started as "Work" and the file renamed it "Desk". The draft's name still
    // equals "Work", so it becomes "Desk", while a name the person typed stays.
    const WorkspaceRef before = std::exchange(d->updating, listed);
    emit updatingChanged();
    if (d->name == before.name())
        setName(listed.name());
    if (d->icon == before.icon())
        setIcon(listed.icon());
    if (d->color == before.color())
        setColor(listed.color());
}

void CaptureDraft::setExcludedApps(const QStringList& keys)
{
    // Replacing a whole set signals even when the contents are unchanged, unlike the single-entry
    // setters below.
    d->excludedApps = toSet(keys);
    emit exclusionsChanged();
}

void CaptureDraft::setExcludedWindows(const QStringList& keys)
{
    d->excludedWindows = toSet(keys);
    emit exclusionsChanged();
}

void CaptureDraft::setExcludedContextURLs(const QStringList& keys)
{
    d->excludedContextURLs = toSet(keys);
    emit exclusionsChanged();
}

void CaptureDraft::setAppExcluded(const QString& bundleIdentifier, bool excluded)
{
    if (setMember(d->excludedApps, bundleIdentifier, excluded))
        emit exclusionsChanged();
}

void CaptureDraft::setWindowExcluded(const QString& windowKey, bool excluded)
{
    if (setMember(d->excludedWindows, windowKey, excluded))
        emit exclusionsChanged();
}

void CaptureDraft::setContextURLExcluded(const QString& urlKey, bool excluded)
{
    if (setMember(d->excludedContextURLs, urlKey, excluded))
        emit exclusionsChanged();
}

bool CaptureDraft::isAppExcluded(const QString& bundleIdentifier) const
{
    return d->excludedApps.contains(bundleIdentifier.toStdString());
}

bool CaptureDraft::isWindowExcluded(const QString& windowKey) const
{
    return d->excludedWindows.contains(windowKey.toStdString());
}

bool CaptureDraft::isContextURLExcluded(const QString& urlKey) const
{
    return d->excludedContextURLs.contains(urlKey.toStdString());
}

QString CaptureDraft::windowKey(const QString& bundleIdentifier, int index)
{
    return QString::fromStdString(CaptureFilter::windowKey(bundleIdentifier.toStdString(), index));
}

QString CaptureDraft::contextURLKey(const QString& bundleIdentifier, int sourceWindowIndex, int urlIndex)
{
    return QString::fromStdString(
        CaptureFilter::contextURLKey(bundleIdentifier.toStdString(), sourceWindowIndex, urlIndex));
}

SnapshotRef CaptureDraft::filteredSnapshot() const
{
    // Without a snapshot there is nothing to filter, so an empty ref comes back.
    if (!d->snapshot.valid())
        return {};
    // A new ref is built from the filter's result on each call and nothing is cached, which is why
    // exclusionsChanged serves as its notify signal.
    return SnapshotRef::of(
        CaptureFilter::apply(d->snapshot.get(), d->excludedApps, d->excludedWindows, d->excludedContextURLs));
}

void CaptureDraft::markSaved()
{
    // A second call emits nothing, so savedChanged fires at most once per draft.
    if (d->saved)
        return;
    d->saved = true;
    emit savedChanged();
}

} // namespace kavelo::app

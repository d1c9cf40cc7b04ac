#pragma once

#include "app/records/SnapshotRef.h"
#include "app/records/WorkspaceRef.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace kavelo::platform {
class RandomSource;
}

namespace kavelo::app {

// A capture under review: the snapshot as taken, and what the person makes of it in the review
// sheet (name, icon, colour, and the applications, windows and context addresses they untick).
// The model owns it while it is open; `saved` tells that it was written, after which saving it
// again does nothing.
class CaptureDraft final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT FINAL)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged FINAL)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged FINAL)
    Q_PROPERTY(kavelo::app::SnapshotRef snapshot READ snapshot CONSTANT FINAL)
    Q_PROPERTY(QStringList excludedApps READ excludedApps WRITE setExcludedApps NOTIFY exclusionsChanged FINAL)
    Q_PROPERTY(QStringList excludedWindows READ excludedWindows WRITE setExcludedWindows NOTIFY exclusionsChanged FINAL)
    Q_PROPERTY(QStringList excludedContextURLs READ excludedContextURLs WRITE setExcludedContextURLs NOTIFY
            exclusionsChanged FINAL)
    Q_PROPERTY(kavelo::app::SnapshotRef filteredSnapshot READ filteredSnapshot NOTIFY exclusionsChanged FINAL)
    Q_PROPERTY(kavelo::app::WorkspaceRef updating READ updating NOTIFY updatingChanged FINAL)
    Q_PROPERTY(bool isUpdate READ isUpdate CONSTANT FINAL)
    Q_PROPERTY(bool updatingListed READ updatingListed NOTIFY updatingListedChanged FINAL)
    Q_PROPERTY(bool testRestoreAfterSave READ testRestoreAfterSave CONSTANT FINAL)
    Q_PROPERTY(bool saved READ saved NOTIFY savedChanged FINAL)
public:
    static constexpr const char* defaultIcon = "square.stack.3d.up";

    // With a workspace to update, its name, icon and colour; otherwise no name, the default icon
    // and a palette colour drawn with `random`.
    CaptureDraft(SnapshotRef snapshot, WorkspaceRef updating, bool testRestoreAfterSave, platform::RandomSource& random,
        QObject* parent = nullptr);
    ~CaptureDraft() override;

    QString id() const;
    QString name() const;
    void setName(const QString& name);
    QString icon() const;
    void setIcon(const QString& icon);
    QString color() const;
    void setColor(const QString& color);
    SnapshotRef snapshot() const;
    QStringList excludedApps() const;
    void setExcludedApps(const QStringList& keys);
    QStringList excludedWindows() const;
    void setExcludedWindows(const QStringList& keys);
    QStringList excludedContextURLs() const;
    void setExcludedContextURLs(const QStringList& keys);
    WorkspaceRef updating() const;
    bool isUpdate() const { return updating().valid(); }
    // Whether the workspace being updated is listed now: its file removed behind the program's
    // back, the save makes a new workspace (until the file comes back). True for an update when
    // made; false without one.
    bool updatingListed() const;
    void setUpdatingListed(bool listed);
    bool testRestoreAfterSave() const;
    bool saved() const;

    // The snapshot without what the person unticked, computed afresh on every read.
    SnapshotRef filteredSnapshot() const;

    // Ticking and unticking one entry (a bundle identifier, a window key, an address key).
    Q_INVOKABLE void setAppExcluded(const QString& bundleIdentifier, bool excluded);
    Q_INVOKABLE void setWindowExcluded(const QString& windowKey, bool excluded);
    Q_INVOKABLE void setContextURLExcluded(const QString& urlKey, bool excluded);
    Q_INVOKABLE bool isAppExcluded(const QString& bundleIdentifier) const;
    Q_INVOKABLE bool isWindowExcluded(const QString& windowKey) const;
    Q_INVOKABLE bool isContextURLExcluded(const QString& urlKey) const;
    // The exclusion keys the filter uses.
    Q_INVOKABLE static QString windowKey(const QString& bundleIdentifier, int index);
    Q_INVOKABLE static QString contextURLKey(const QString& bundleIdentifier, int sourceWindowIndex, int urlIndex);

    // Marks the draft as written (the model, once its save succeeded).
    void markSaved();
    // The workspace being updated as the library lists it now (its file changed while the draft
    // was open): the name, icon and colour the draft still has as it started take the listed ones,
    // so that the sheet shows what the save keeps; what the person chose stays. Another
    // workspace, or none being updated, changes nothing.
    void follow(const WorkspaceRef& listed);

signals:
    void nameChanged();
    void iconChanged();
    void colorChanged();
    void exclusionsChanged();
    void savedChanged();
    void updatingChanged();
    void updatingListedChanged();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kavelo::app

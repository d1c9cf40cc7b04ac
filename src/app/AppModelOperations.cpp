// Workspace operations: delete, duplicate, rename, the clean-slate choice, export, import and
// erasing everything.

#include "app/AppModelImpl.h"
#include "app/WorkspaceImport.h"
#include "app/WorkspaceNames.h"
#include "app/library/FailureReason.h"
#include "base/Url.h"
#include "engine/store/FileSystem.h"
#include "engine/store/Store.h"
#include "engine/store/Temporaries.h"
#include "platform/Platform.h"
#include "platform/RunningApplications.h"
#include "platform/system/DesktopServices.h"

#include <QPointer>
#include <QVariantMap>

namespace kavelo::app {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// The operations on one workspace are the library's: each changes its row when its write has
// ended (WorkspaceLibrary).

void AppModel::deleteWorkspace(const WorkspaceRef& workspace)
{
    d->library->remove(workspace);
}

void AppModel::duplicate(const WorkspaceRef& workspace)
{
    d->library->duplicate(workspace);
}

void AppModel::rename(const WorkspaceRef& workspace, const QString& newName)
{
    d->library->rename(workspace, newName);
}

void AppModel::setCleanSlate(const WorkspaceRef& workspace, const QString& cleanSlate)
{
    d->library->setCleanSlate(workspace, cleanSlate);
}

void AppModel::exportWorkspace(const WorkspaceRef& workspace)
{
    // What the writes asked for before leave (a rename not ended yet: the new name, in the file
    // and in the file name proposed).
    d->library->wholeAfterWrites(
        workspace, QStringLiteral("export"), [weak = std::weak_ptr<Impl>(d)](const Workspace& record) {
            auto self = weak.lock();
            if (!self)
                return;
            const auto location = self->hooks.chooseSaveLocation(WorkspaceNames::exportFileName(record.name));
            if (!location)
                return;
            try {
                const auto bytes = Store::encode(record);
                // What an export killed before its rename left in this folder goes first.
                if (location->has_parent_path())
                    Temporaries::removeLeftOver(FileSystem::real(), location->parent_path());
                FileSystem::real().writeAtomically(*location, bytes);
            } catch (const std::exception& error) {
                // The description carries the reason and, where the person can do something, what.
                self->q.show(QStringLiteral("Export failed: ") + text(advised(error)));
                return;
            }
            self->q.show(QStringLiteral("Exported ") + text(record.name));
        });
}

void AppModel::importWorkspace()
{
    const auto location = d->hooks.chooseOpenLocation();
    if (!location)
        return;
    // Nothing is written before the file has been read, checked and rewritten for this computer.
    std::optional<Workspace> imported;
    try {
        const Workspace decoded = WorkspaceImport::read(*location);
        const auto name
            = WorkspaceNames::uniqueName(WorkspaceNames::imported(decoded.name), d->library->namesExcept(std::nullopt));
        imported = WorkspaceImport::importedCopy(decoded, name, [](std::string_view bundleIdentifier) {
            return platform::current().launching().urlForApplication(bundleIdentifier);
        });
    } catch (const std::exception& error) {
        show(QStringLiteral("Couldn't import workspace: ") + describe(error));
        return;
    }
    d->library->add(std::move(*imported));
}

void AppModel::showWorkspaceFolder()
{
    const auto folder = workspaceFolder().string();
    const auto url = Url::fromLocalPath(folder, true);
    if (!url)
        return;
    // Nothing opened the folder (no file manager here): said, with the folder's path, so that the
    // person can go there another way; a click that did nothing said nothing.
    d->services.desktop.activateFileViewerSelectingURLs(
        { *url }, [self = QPointer<AppModel>(this), folder](bool shown) {
            if (self && !shown)
                self->show(
                    QStringLiteral("Couldn't show files: no file manager opened ") + QString::fromStdString(folder));
        });
}

void AppModel::deleteAllData()
{
    // One at a time: a request while one runs is dropped (the Privacy pane disables the action
    // meanwhile); what is saved during it is queued behind it and stays.
    if (d->deletingAllData)
        return;
    d->setDraft(nullptr);
    auto settings = d->settings;
    settings.autoSnapshotMinutes = 0;
    d->assignSettings(std::move(settings));
    // The session history goes first; what kept it is said in the toast at the end, with what
    // kept any workspace, never "Deleted all workspace data".
    std::vector<std::string> left;
    std::string historyFailure;
    if (d->autoSnapshots->deleteHistory(&historyFailure))
        d->sessions->reset({});
    else
        left.push_back(std::move(historyFailure));
    d->deletingAllData = true;
    emit deletingAllDataChanged();
    // Behind the writes asked for before, so that none of them brings a workspace back; off this
    // thread, with the toast at its end.
    d->library->removeAll(
        [this] {
            d->deletingAllData = false;
            emit deletingAllDataChanged();
        },
        std::move(left));
}

bool AppModel::deletingAllData() const
{
    return d->deletingAllData;
}

QVariantList AppModel::runningApplications() const
{
    QVariantList out;
    for (const auto& application : platform::current().applications().runningApplications()) {
        if (application.isTerminated || application.activationPolicy != platform::ActivationPolicy::Regular
            || !application.bundleIdentifier || application.bundleIdentifier->empty())
            continue;
        QVariantMap entry { { "processIdentifier", application.processIdentifier },
            { "bundleIdentifier", text(*application.bundleIdentifier) } };
        if (application.localizedName)
            entry.insert("localizedName", text(*application.localizedName));
        out.push_back(entry);
    }
    return out;
}

QString AppModel::applicationName(const QString& bundleIdentifier) const
{
    const auto location = platform::current().launching().urlForApplication(bundleIdentifier.toStdString());
    if (!location)
        return bundleIdentifier;
    std::filesystem::path path(location->path());
    if (!path.has_filename())
        path = path.parent_path();
    const auto name = path.stem().string();
    return name.empty() ? bundleIdentifier : text(name);
}

QString AppModel::workspaceFolderPath() const
{
    return QString::fromStdString(workspaceFolder().string());
}

} // namespace kavelo::app

// Workspace operations: delete, duplicate, rename, the clean-slate choice, export, import and
// erasing everything.

#include "app/AppModelImpl.h"
#include "app/WorkspaceImport.h"
#include "app/WorkspaceNames.h"
#include "base/Error.h"
#include "base/Url.h"
#include "engine/store/FileSystem.h"
#include "engine/store/Store.h"
#include "platform/Platform.h"
#include "platform/RunningApplications.h"
#include "platform/system/DesktopServices.h"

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

// Whether the operation failed because no file holds the workspace any more: it was removed
// from the folder behind the program's back.
bool isGone(const std::exception& error)
{
    const auto* failure = dynamic_cast<const Error*>(&error);
    return failure && failure->is(Error::Domain::File, Error::fileNoSuchFileCode);
}

} // namespace

void AppModel::deleteWorkspace(const WorkspaceRef& workspace)
{
    if (!workspace.valid())
        return;
    const Uuid id = workspace.get().id();
    try {
        d->store.deleteWorkspace(id);
    } catch (const std::exception& error) {
        if (isGone(error)) {
            // What the person asked for has happened already; the list catches up with the folder.
            d->unlisted(id);
            show(text(workspace.get().name) + QStringLiteral(" was already removed from the workspaces folder"));
            rescan();
            return;
        }
        show(QStringLiteral("Couldn't delete ") + text(workspace.get().name) + QStringLiteral(": ") + describe(error));
        return;
    }
    d->unlisted(id);
}

void AppModel::duplicate(const WorkspaceRef& workspace)
{
    const auto whole = d->wholeRecord(workspace, QStringLiteral("duplicate"));
    if (!whole)
        return;
    const Workspace& source = *whole;
    const auto name = WorkspaceNames::uniqueName(source.name + " copy", d->namesExcept(std::nullopt));
    Workspace copy(Uuid::random(), name, source.icon, source.color, source.snapshot);
    copy.cleanSlate = source.cleanSlate;
    try {
        d->store.save(copy);
    } catch (const std::exception& error) {
        show(QStringLiteral("Couldn't duplicate ") + text(source.name) + QStringLiteral(": ") + describe(error));
        return;
    }
    d->listed(std::move(copy));
    show(QStringLiteral("Duplicated ") + text(name));
}

void AppModel::rename(const WorkspaceRef& workspace, const QString& newName)
{
    if (!workspace.valid())
        return;
    const Workspace& given = workspace.get();
    const auto trimmed = WorkspaceNames::trimmed(newName.toStdString());
    if (trimmed.empty() || trimmed == given.name)
        return;
    try {
        // The stored record, so that what was saved since the caller read the workspace stays:
        // its own file alone when that holds it (one read, however large the library).
        auto own = d->store.loadOwnFile(given.id());
        Workspace stored = own ? std::move(*own) : d->store.load(given.id());
        // The workspace itself is no collision: "Work" renamed "work" stays "work".
        stored.name = WorkspaceNames::uniqueName(trimmed, d->namesExcept(given.id()));
        stored.updatedAt = Timestamp::now();
        d->store.save(stored);
        d->listed(std::move(stored));
    } catch (const std::exception& error) {
        if (isGone(error)) {
            d->unlisted(given.id());
            show(QStringLiteral("Couldn't rename ") + text(given.name)
                + QStringLiteral(": it was removed from the workspaces folder"));
            rescan();
            return;
        }
        show(QStringLiteral("Couldn't rename ") + text(given.name) + QStringLiteral(": ") + describe(error));
        return;
    }
}

void AppModel::setCleanSlate(const WorkspaceRef& workspace, const QString& cleanSlate)
{
    if (!workspace.valid())
        return;
    try {
        auto own = d->store.loadOwnFile(workspace.get().id());
        Workspace stored = own ? std::move(*own) : d->store.load(workspace.get().id());
        stored.cleanSlate = cleanSlate.isEmpty() ? std::nullopt : parseCleanSlateMode(cleanSlate.toStdString());
        d->store.save(stored);
        d->listed(std::move(stored));
    } catch (const std::exception& error) {
        // The detail sheet's picker keeps the choice; the store keeps the workspace as it was.
        show(QStringLiteral("Couldn't save restore preference"));
        if (isGone(error)) {
            d->unlisted(workspace.get().id());
            rescan();
        }
        return;
    }
}

void AppModel::exportWorkspace(const WorkspaceRef& workspace)
{
    const auto whole = d->wholeRecord(workspace, QStringLiteral("export"));
    if (!whole)
        return;
    const Workspace& record = *whole;
    const auto location = d->hooks.chooseSaveLocation(WorkspaceNames::exportFileName(record.name));
    if (!location)
        return;
    try {
        const auto bytes = Store::encode(record);
        FileSystem::real().writeAtomically(*location, bytes);
    } catch (const std::exception& error) {
        show(QStringLiteral("Export failed: ") + describe(error));
        return;
    }
    show(QStringLiteral("Exported ") + text(record.name));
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
            = WorkspaceNames::uniqueName(WorkspaceNames::imported(decoded.name), d->namesExcept(std::nullopt));
        imported = WorkspaceImport::importedCopy(decoded, name, [](std::string_view bundleIdentifier) {
            return platform::current().launching().urlForApplication(bundleIdentifier);
        });
    } catch (const std::exception& error) {
        show(QStringLiteral("Couldn't import workspace: ") + describe(error));
        return;
    }
    try {
        d->store.save(*imported);
    } catch (const std::exception& error) {
        show(QStringLiteral("Couldn't import workspace: ") + describe(error));
        return;
    }
    const QString name = text(imported->name);
    d->listed(std::move(*imported));
    show(QStringLiteral("Imported ") + name);
}

void AppModel::showWorkspaceFolder()
{
    const auto folder = workspaceFolder().string();
    if (const auto url = Url::fromLocalPath(folder, true))
        d->services.desktop.activateFileViewerSelectingURLs({ *url });
}

void AppModel::deleteAllData()
{
    d->setDraft(nullptr);
    auto settings = d->settings;
    settings.autoSnapshotMinutes = 0;
    d->assignSettings(std::move(settings));
    deleteSessionHistory();
    for (const auto& workspace : d->workspaces->items()) {
        try {
            d->store.deleteWorkspace(workspace.get().id());
        } catch (const std::exception&) {
        }
    }
    // Only this program's own folder: the resolved path under the data folder, and a link found
    // there is removed itself, never followed.
    const auto folder = d->store.directory();
    if (folder.parent_path() == d->dataFolder && folder.filename() == "workspaces") {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    reload();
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

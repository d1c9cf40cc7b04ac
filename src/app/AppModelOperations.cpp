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

QString fromUtf8(const std::string& value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Whether the operation failed because no file holds the workspace any more: it was removed
// from the folder behind the program's back.
bool isGone(const std::exception& error)
{
    const auto* failure = dynamic_cast<const Error*>(&error);
    return failure && failure->is(Error::Domain::File, Error::fileNoSuchFileCode);
}

} // namespace

WriteOutcome AppModel::Impl::attempt(const std::function<void(WriteOutcome&)>& body)
{
    WriteOutcome outcome;
    try {
        body(outcome);
    } catch (const std::exception& error) {
        outcome.saved.reset();
        outcome.error = error.what();
        outcome.gone = isGone(error);
    }
    return outcome;
}

// Each operation settles on this thread what depends on the list (the unique name against the
// list and the names still being written), leaves the disk work to the write queue, and applies
// the outcome here when the write has ended. The writes of one workspace run in the order asked
// for, each reading the stored record that the one before left.

void AppModel::deleteWorkspace(const WorkspaceRef& workspace)
{
    if (!workspace.valid())
        return;
    const Uuid id = workspace.get().id();
    const QString name = text(workspace.get().name);
    auto work = [store = d->store, id] { return Impl::attempt([&](WriteOutcome&) { store.deleteWorkspace(id); }); };
    d->write(std::move(work), [id, name](Impl& self, WriteOutcome outcome) {
        if (outcome.gone) {
            // What the person asked for has happened already; the list catches up with the folder.
            self.unlisted(id);
            self.q.show(name + QStringLiteral(" was already removed from the workspaces folder"));
            self.q.rescan();
        } else if (outcome.error) {
            self.q.show(QStringLiteral("Couldn't delete ") + name + QStringLiteral(": ") + fromUtf8(*outcome.error));
        } else {
            self.unlisted(id);
        }
    });
}

void AppModel::duplicate(const WorkspaceRef& workspace)
{
    const auto whole = d->wholeRecord(workspace, QStringLiteral("duplicate"));
    if (!whole)
        return;
    const Workspace& source = *whole;
    // The source's name as the writes before this one leave it: the toasts name it.
    const auto sourceName = text(d->nameInWriting(source.id()).value_or(source.name));
    const auto name = WorkspaceNames::uniqueName(sourceName.toStdString() + " copy", d->namesExcept(std::nullopt));
    Workspace copy(Uuid::random(), name, source.icon, source.color, source.snapshot);
    copy.cleanSlate = source.cleanSlate;
    const Uuid copyID = copy.id();
    auto work = [store = d->store, sourceID = source.id(), copy = std::move(copy)]() mutable {
        return Impl::attempt([&](WriteOutcome& outcome) {
            // The source as the writes before this one left it, when its own file holds it.
            if (auto stored = store.loadOwnFile(sourceID)) {
                copy.icon = std::move(stored->icon);
                copy.color = std::move(stored->color);
                copy.snapshot = std::move(stored->snapshot);
                copy.cleanSlate = stored->cleanSlate;
            }
            store.save(copy);
            outcome.saved = std::move(copy);
        });
    };
    d->write(
        std::move(work),
        [sourceName](Impl& self, WriteOutcome outcome) {
            if (!outcome.saved) {
                self.q.show(QStringLiteral("Couldn't duplicate ") + sourceName + QStringLiteral(": ")
                    + fromUtf8(outcome.error.value_or(std::string())));
                return;
            }
            self.listed(std::move(*outcome.saved));
            self.q.show(QStringLiteral("Duplicated ") + sourceName);
        },
        std::pair(copyID, name));
}

void AppModel::rename(const WorkspaceRef& workspace, const QString& newName)
{
    if (!workspace.valid())
        return;
    const Workspace& given = workspace.get();
    const Uuid id = given.id();
    const auto trimmed = WorkspaceNames::trimmed(newName.toStdString());
    if (trimmed.empty() || trimmed == d->nameInWriting(id).value_or(given.name))
        return;
    // The workspace itself is no collision: "Work" renamed "work" stays "work".
    const auto name = WorkspaceNames::uniqueName(trimmed, d->namesExcept(id));
    const auto time = Timestamp::now();
    const QString shown = text(given.name);
    auto work = [store = d->store, id, name, time] {
        return Impl::attempt([&](WriteOutcome& outcome) {
            // The stored record, so that what was saved since the caller read the workspace stays:
            // its own file alone when that holds it (one read, however large the library).
            auto own = store.loadOwnFile(id);
            Workspace stored = own ? std::move(*own) : store.load(id);
            stored.name = name;
            stored.updatedAt = time;
            store.save(stored);
            outcome.saved = std::move(stored);
        });
    };
    d->write(
        std::move(work),
        [id, shown](Impl& self, WriteOutcome outcome) {
            if (outcome.saved) {
                self.listed(std::move(*outcome.saved));
            } else if (outcome.gone) {
                self.unlisted(id);
                self.q.show(QStringLiteral("Couldn't rename ") + shown
                    + QStringLiteral(": it was removed from the workspaces folder"));
                self.q.rescan();
            } else {
                self.q.show(QStringLiteral("Couldn't rename ") + shown + QStringLiteral(": ")
                    + fromUtf8(outcome.error.value_or(std::string())));
            }
        },
        std::pair(id, name));
}

void AppModel::setCleanSlate(const WorkspaceRef& workspace, const QString& cleanSlate)
{
    if (!workspace.valid())
        return;
    const Uuid id = workspace.get().id();
    auto work = [store = d->store, id, choice = cleanSlate.toStdString()] {
        return Impl::attempt([&](WriteOutcome& outcome) {
            auto own = store.loadOwnFile(id);
            Workspace stored = own ? std::move(*own) : store.load(id);
            stored.cleanSlate = choice.empty() ? std::nullopt : parseCleanSlateMode(choice);
            store.save(stored);
            outcome.saved = std::move(stored);
        });
    };
    d->write(std::move(work), [id](Impl& self, WriteOutcome outcome) {
        if (outcome.saved) {
            self.listed(std::move(*outcome.saved));
            return;
        }
        // The detail sheet's picker keeps the choice; the store keeps the workspace as it was.
        self.q.show(QStringLiteral("Couldn't save restore preference"));
        if (outcome.gone) {
            self.unlisted(id);
            self.q.rescan();
        }
    });
}

void AppModel::exportWorkspace(const WorkspaceRef& workspace)
{
    // What the writes asked for before leave (a rename not ended yet: the new name, in the file
    // and in the file name proposed).
    const auto whole = d->wholeRecord(workspace, QStringLiteral("export"), true);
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
    const Uuid id = imported->id();
    std::string name = imported->name;
    auto work = [store = d->store, imported = std::move(*imported)] {
        return Impl::attempt([&](WriteOutcome& outcome) {
            store.save(imported);
            outcome.saved = imported;
        });
    };
    d->write(
        std::move(work),
        [](Impl& self, WriteOutcome outcome) {
            if (!outcome.saved) {
                self.q.show(
                    QStringLiteral("Couldn't import workspace: ") + fromUtf8(outcome.error.value_or(std::string())));
                return;
            }
            const QString shown = text(outcome.saved->name);
            self.listed(std::move(*outcome.saved));
            self.q.show(QStringLiteral("Imported ") + shown);
        },
        std::pair(id, std::move(name)));
}

void AppModel::showWorkspaceFolder()
{
    const auto folder = workspaceFolder().string();
    if (const auto url = Url::fromLocalPath(folder, true))
        d->services.desktop.activateFileViewerSelectingURLs({ *url });
}

void AppModel::deleteAllData()
{
    // The writes asked for before end first, so that none of them brings a workspace back.
    d->writes->finish();
    d->setDraft(nullptr);
    auto settings = d->settings;
    settings.autoSnapshotMinutes = 0;
    d->assignSettings(std::move(settings));
    deleteSessionHistory();
    {
        // No repair of a background scan comes between (nor brings a file back after).
        const auto writing = d->store.lockForWriting();
        for (const auto& workspace : d->workspaces->items()) {
            try {
                d->store.deleteWorkspace(workspace.get().id());
            } catch (const std::exception&) {
            }
        }
        // Only this program's own folder: the resolved path under the data folder, and a link
        // found there is removed itself, never followed.
        const auto folder = d->store.directory();
        if (folder.parent_path() == d->dataFolder && folder.filename() == "workspaces") {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        }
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

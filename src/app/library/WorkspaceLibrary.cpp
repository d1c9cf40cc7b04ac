#include "app/library/WorkspaceLibrary.h"

#include "app/WorkspaceNames.h"
#include "app/library/FailureReason.h"
#include "app/library/LibraryListing.h"
#include "app/library/LibraryWipe.h"
#include "app/library/LibraryWrites.h"
#include "base/Error.h"
#include "engine/store/FileSystem.h"
#include "engine/store/WorkspaceFile.h"

#include <exception>
#include <unordered_map>
#include <unordered_set>

namespace kavelo::app {

namespace {

QString text(const std::string& value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// A write's work, and then the identity of the file it saved, told right after it on the same
// thread: the bytes the row made of the record saved stands for. Only while the file still holds
// those bytes: another program may have put its version in place since the write's last step (a
// sync tool), and the row and the record kept must not stand for that one. Without an identity,
// the file is read as any other.
std::function<WriteOutcome()> noting(const WorkspaceStore& store, std::function<WriteOutcome()> work)
{
    return [store, work = std::move(work)] {
        WriteOutcome outcome = work();
        if (outcome.saved) {
            try {
                ReadBuffer buffer;
                const std::string_view bytes
                    = store.fileSystem().readIdentified(store.url(outcome.saved->id()), buffer, outcome.identity);
                if (bytes != WorkspaceFile::encode(*outcome.saved))
                    outcome.identity.reset();
            } catch (const std::exception&) {
                outcome.identity.reset();
            }
        }
        return outcome;
    };
}

// The stored record by identifier: its own file alone when that holds it (one read, however
// large the library), else the store's resolution.
LibraryListing::Hooks listingHooks(const WorkspaceLibrary::Hooks& hooks)
{
    return { .issuesChanged = hooks.issuesChanged,
        .readyChanged = hooks.readyChanged,
        .settlingChanged = hooks.settlingChanged,
        .sessions = hooks.sessions,
        .sessionsChanged = hooks.sessionsChanged };
}

} // namespace

struct WorkspaceLibrary::State {
    State(async::Executor& executor, platform::FolderWatcher& folders, std::filesystem::path dataFolder,
        WorkspaceListModel& list, Hooks hooks, FileSystem& fileSystem)
        : dataFolder(std::move(dataFolder))
        , store(this->dataFolder / "workspaces", fileSystem)
        , list(list)
        , hooks(std::move(hooks))
        , listing(executor, folders, this->dataFolder, store, list, listingHooks(this->hooks))
        , writes(executor, listing, this->hooks.writesChanged)
    {
    }

    std::filesystem::path dataFolder;
    WorkspaceStore store;
    WorkspaceListModel& list;
    Hooks hooks;

    // The workspaces the person deleted, and those whose deletion is queued or being written: an
    // operation that finds one of them gone, or asked for behind the deletion, says it was deleted.
    std::unordered_set<Uuid> deleted;
    std::unordered_map<Uuid, int> deleting;

    // The list in step with the folder, and the writes that change it (ended before it goes).
    LibraryListing listing;
    LibraryWrites writes;

    // The last record a write here saved, whole, the list's entry made of it and the file's
    // identity right after the write. While the list holds that entry and the file has that
    // identity, the file holds that record: a change behind the program's back gives it another
    // identity at once (and the list another entry once the folder is read), a later write here
    // another entry.
    WorkspaceRef lastSaved;
    WorkspaceRef lastSavedListed;
    std::optional<FileIdentity> lastSavedIdentity;

    void toast(const QString& message) const
    {
        if (hooks.toast)
            hooks.toast(message);
    }
};

// MARK: Construction

WorkspaceLibrary::WorkspaceLibrary(async::Executor& executor, platform::FolderWatcher& folders,
    std::filesystem::path dataFolder, WorkspaceListModel& list, Hooks hooks, FileSystem& fileSystem)
    : m_state(std::make_shared<State>(executor, folders, std::move(dataFolder), list, std::move(hooks), fileSystem))
{
}

WorkspaceLibrary::~WorkspaceLibrary()
{
    // Nothing the person asked for is lost: the queued writes end first, then the listing (its
    // index written when due).
    m_state->writes.close();
}

void WorkspaceLibrary::keepIndexIn(std::filesystem::path file)
{
    m_state->listing.keepIndexIn(std::move(file));
}

void WorkspaceLibrary::start(Loading loading)
{
    m_state->listing.start(
        loading == Loading::atOnce ? LibraryListing::Loading::atOnce : LibraryListing::Loading::inBackground);
}

const WorkspaceStore& WorkspaceLibrary::store() const
{
    return m_state->store;
}
const std::filesystem::path& WorkspaceLibrary::dataFolder() const
{
    return m_state->dataFolder;
}
WorkspaceListModel& WorkspaceLibrary::list() const
{
    return m_state->list;
}
bool WorkspaceLibrary::settling() const
{
    return m_state->listing.settling();
}

const QStringList& WorkspaceLibrary::issues() const
{
    return m_state->listing.issues();
}
bool WorkspaceLibrary::ready() const
{
    return m_state->listing.ready();
}

void WorkspaceLibrary::reload()
{
    // The folder as the writes asked for leave it.
    if (!writing()) {
        m_state->listing.reload();
        return;
    }
    afterWrites([] { return WriteOutcome {}; },
        [weak = std::weak_ptr<State>(m_state)](const WriteOutcome&) {
            if (auto self = weak.lock())
                self->listing.reload();
        });
}

void WorkspaceLibrary::rescan()
{
    m_state->listing.rescan();
}

// MARK: Writes

void WorkspaceLibrary::write(std::function<WriteOutcome()> work, std::function<void(WriteOutcome)> apply,
    std::optional<std::pair<Uuid, std::string>> naming)
{
    m_state->writes.push(noting(m_state->store, std::move(work)), std::move(apply), std::move(naming), true);
}

void WorkspaceLibrary::afterWrites(std::function<WriteOutcome()> work, std::function<void(WriteOutcome)> apply)
{
    if (!writing()) {
        apply(noting(m_state->store, std::move(work))());
        return;
    }
    m_state->writes.push(noting(m_state->store, std::move(work)), std::move(apply), std::nullopt, true);
}

WriteOutcome WorkspaceLibrary::attempt(const std::function<void(WriteOutcome&)>& body)
{
    WriteOutcome outcome;
    try {
        body(outcome);
    } catch (const std::exception& error) {
        outcome.saved.reset();
        outcome.error = advised(error);
        outcome.gone = isGone(error);
    }
    return outcome;
}

bool WorkspaceLibrary::writing() const
{
    return m_state->writes.busy();
}

void WorkspaceLibrary::waitForWrites()
{
    m_state->writes.waitUntilEnded();
}

void WorkspaceLibrary::finishWrites()
{
    m_state->writes.finish();
}

std::vector<std::string> WorkspaceLibrary::namesExcept(const std::optional<Uuid>& id) const
{
    return m_state->writes.namesExcept(m_state->list.items(), id);
}

std::string WorkspaceLibrary::uniqueNameExcept(std::string_view base, const std::optional<Uuid>& id) const
{
    return WorkspaceNames::uniqueNameWhere(base, [&](std::string_view candidate) {
        const WorkspaceNames::CaselessName wanted(candidate);
        return m_state->writes.anyNameExcept(
            m_state->list, candidate, id, [&](std::string_view name) { return wanted.sameAs(name); });
    });
}

std::optional<std::string> WorkspaceLibrary::nameInWriting(const Uuid& id) const
{
    return m_state->writes.nameOf(id);
}

QString WorkspaceLibrary::nameOf(const WorkspaceRef& workspace) const
{
    if (!workspace.valid())
        return {};
    if (const auto writing = nameInWriting(workspace.get().id()))
        return WorkspaceRef::shownName(*writing);
    const int row = m_state->list.rowOf(workspace.get().id());
    return WorkspaceRef::shownName(row >= 0 ? m_state->list.at(row).get().name : workspace.get().name);
}

// MARK: The list

void WorkspaceLibrary::listed(Workspace workspace, const std::optional<FileIdentity>& identity)
{
    WorkspaceRef entry = WorkspaceRef::listForm(workspace);
    m_state->lastSaved = WorkspaceRef::of(std::move(workspace));
    m_state->lastSavedListed = entry;
    m_state->lastSavedIdentity = identity;
    m_state->listing.put(entry, identity);
}

void WorkspaceLibrary::listed(const WorkspaceRef& workspace)
{
    m_state->listing.put(workspace);
}

void WorkspaceLibrary::unlisted(const Uuid& id)
{
    if (m_state->lastSaved.valid() && m_state->lastSaved.get().id() == id)
        m_state->lastSaved = m_state->lastSavedListed = {};
    m_state->listing.drop(id);
}

void WorkspaceLibrary::answerGone(const Uuid& id, const QString& failed, bool why)
{
    const bool deleted = m_state->deleted.contains(id) || m_state->deleting.contains(id);
    unlisted(id);
    if (!why)
        m_state->toast(failed);
    else if (deleted)
        m_state->toast(failed + QStringLiteral(": it was deleted"));
    else
        m_state->toast(failed + QStringLiteral(": it was removed from the workspaces folder"));
    if (!deleted)
        rescan();
}

// MARK: Operations

// Each operation settles on this thread what depends on the list (the unique name against the
// list and the names still being written), leaves the disk work to the write queue, and applies
// the outcome here when the write has ended. The writes of one workspace run in the order asked
// for, each reading the stored record that the one before left.

void WorkspaceLibrary::remove(const WorkspaceRef& workspace)
{
    if (!workspace.valid())
        return;
    const Uuid id = workspace.get().id();
    const QString name = text(workspace.get().name);
    // An operation asked for behind the deletion finds the workspace deleted.
    ++m_state->deleting[id];
    // The files the last reading found without the workspace, and unchanged since, are not read
    // again: in a large folder, most of the deletion's reading.
    auto work = [store = m_state->store, id, known = m_state->listing.lastReadings()] {
        return attempt([&](WriteOutcome&) { store.deleteWorkspace(id, known.get()); });
    };
    write(std::move(work), [this, id, name](WriteOutcome outcome) {
        if (const auto entry = m_state->deleting.find(id); entry != m_state->deleting.end() && --entry->second == 0)
            m_state->deleting.erase(entry);
        if (outcome.gone) {
            answerGone(id, QStringLiteral("Couldn't delete ") + name);
        } else if (outcome.error) {
            m_state->toast(QStringLiteral("Couldn't delete ") + name + QStringLiteral(": ") + text(*outcome.error));
        } else {
            m_state->deleted.insert(id);
            unlisted(id);
        }
    });
}

void WorkspaceLibrary::duplicate(const WorkspaceRef& workspace)
{
    const auto read = whole(workspace, QStringLiteral("duplicate"));
    if (!read)
        return;
    const Workspace& source = *read;
    // The source's name as the writes before this one leave it: the copy's name and the toasts.
    const std::string sourceName = nameInWriting(source.id()).value_or(source.name);
    const auto name = uniqueNameExcept(sourceName + " copy", std::nullopt);
    Workspace copy(Uuid::random(), name, source.icon, source.color, source.snapshot);
    copy.cleanSlate = source.cleanSlate;
    const Uuid copyID = copy.id();
    auto work = [store = m_state->store, sourceID = source.id(), listedAt = workspace.get().updatedAt,
                    copy = std::move(copy)]() mutable {
        return attempt([&](WriteOutcome& outcome) {
            // The source as the writes before this one left it: a deletion before it leaves
            // nothing to copy (the stored record's no-such-file error).
            Workspace stored = store.loadListed(sourceID, listedAt);
            copy.icon = std::move(stored.icon);
            copy.color = std::move(stored.color);
            copy.snapshot = std::move(stored.snapshot);
            copy.cleanSlate = stored.cleanSlate;
            store.save(copy);
            outcome.saved = std::move(copy);
        });
    };
    write(
        std::move(work),
        [this, sourceID = source.id(), sourceName = text(sourceName)](WriteOutcome outcome) {
            if (outcome.gone) {
                answerGone(sourceID, QStringLiteral("Couldn't duplicate ") + sourceName);
                return;
            }
            if (!outcome.saved) {
                m_state->toast(QStringLiteral("Couldn't duplicate ") + sourceName + QStringLiteral(": ")
                    + text(outcome.error.value_or(std::string())));
                return;
            }
            listed(std::move(*outcome.saved), outcome.identity);
            m_state->toast(QStringLiteral("Duplicated ") + sourceName);
        },
        std::pair(copyID, name));
}

void WorkspaceLibrary::rename(const WorkspaceRef& workspace, const QString& newName)
{
    if (!workspace.valid())
        return;
    const Workspace& given = workspace.get();
    const Uuid id = given.id();
    const auto trimmed = WorkspaceNames::trimmed(newName.toStdString());
    if (trimmed.empty() || trimmed == nameInWriting(id).value_or(given.name))
        return;
    // The workspace itself is no collision: "Work" renamed "work" stays "work".
    const auto name = uniqueNameExcept(trimmed, id);
    const auto time = Timestamp::now();
    const QString shown = text(given.name);
    auto work = [store = m_state->store, id, listedAt = given.updatedAt, name, time] {
        return attempt([&](WriteOutcome& outcome) {
            // The stored record, so that what was saved since the caller read the workspace stays,
            // and saved only over the version read (another program's write since is read again).
            outcome.saved = store.update(
                id,
                [&](Workspace& stored) {
                    stored.name = name;
                    stored.updatedAt = time;
                },
                listedAt);
        });
    };
    write(
        std::move(work),
        [this, id, shown](WriteOutcome outcome) {
            if (outcome.saved)
                listed(std::move(*outcome.saved), outcome.identity);
            else if (outcome.gone)
                answerGone(id, QStringLiteral("Couldn't rename ") + shown);
            else
                m_state->toast(QStringLiteral("Couldn't rename ") + shown + QStringLiteral(": ")
                    + text(outcome.error.value_or(std::string())));
        },
        std::pair(id, name));
}

void WorkspaceLibrary::setCleanSlate(const WorkspaceRef& workspace, const QString& cleanSlate)
{
    if (!workspace.valid())
        return;
    const Uuid id = workspace.get().id();
    auto work = [store = m_state->store, id, listedAt = workspace.get().updatedAt, choice = cleanSlate.toStdString()] {
        return attempt([&](WriteOutcome& outcome) {
            outcome.saved = store.update(
                id,
                [&](Workspace& stored) {
                    stored.cleanSlate = choice.empty() ? std::nullopt : parseCleanSlateMode(choice);
                },
                listedAt);
        });
    };
    write(std::move(work), [this, id](WriteOutcome outcome) {
        // The detail sheet's picker keeps the choice; the store keeps the workspace as it was.
        if (outcome.saved)
            listed(std::move(*outcome.saved), outcome.identity);
        else if (outcome.gone)
            answerGone(id, QStringLiteral("Couldn't save restore preference"), false);
        else
            m_state->toast(QStringLiteral("Couldn't save restore preference"));
    });
}

void WorkspaceLibrary::add(Workspace imported)
{
    const Uuid id = imported.id();
    std::string name = imported.name;
    auto work = [store = m_state->store, imported = std::move(imported)] {
        return attempt([&](WriteOutcome& outcome) {
            store.save(imported);
            outcome.saved = imported;
        });
    };
    write(
        std::move(work),
        [this](WriteOutcome outcome) {
            if (!outcome.saved) {
                m_state->toast(
                    QStringLiteral("Couldn't import workspace: ") + text(outcome.error.value_or(std::string())));
                return;
            }
            const QString shown = text(outcome.saved->name);
            listed(std::move(*outcome.saved), outcome.identity);
            m_state->toast(QStringLiteral("Imported ") + shown);
        },
        std::pair(id, std::move(name)));
}

void WorkspaceLibrary::noteRestored(const Uuid& id, Timestamp time)
{
    // The stored record with its new time (every other field as read), so that the row is the
    // list form of what the file holds; one that cannot be read is left as it is.
    const int row = m_state->list.rowOf(id);
    std::optional<Timestamp> listedAt;
    if (row >= 0)
        listedAt = m_state->list.at(row).get().updatedAt;
    auto work = [store = m_state->store, id, time, listedAt] {
        return attempt([&](WriteOutcome& outcome) {
            outcome.saved = store.updateLastRestored(id, time, listedAt);
            outcome.done = outcome.saved.has_value();
        });
    };
    write(std::move(work), [this](WriteOutcome outcome) {
        if (outcome.error)
            m_state->toast(QStringLiteral("Restored, but couldn't update last-used time"));
        else if (!outcome.done)
            rescan();
        else if (outcome.saved && m_state->list.rowOf(outcome.saved->id()) >= 0)
            listed(std::move(*outcome.saved), outcome.identity);
    });
}

void WorkspaceLibrary::removeAll(std::function<void()> done, std::vector<std::string> left)
{
    m_state->lastSaved = m_state->lastSavedListed = {};
    std::vector<Uuid> ids;
    for (const auto& workspace : m_state->list.items())
        ids.push_back(workspace.get().id());
    for (const auto& id : m_state->writes.named())
        ids.push_back(id);
    // The list empties at once, in one step, and stays empty while the files go; the folder is
    // read again (off this thread) once they have gone, so what could not be deleted comes back.
    m_state->listing.holdEmpty();
    auto wiped = std::make_shared<LibraryWipe::Outcome>();
    auto work = [store = m_state->store, dataFolder = m_state->dataFolder, ids = std::move(ids), wiped,
                    left = std::move(left)] {
        *wiped = LibraryWipe::run(store, dataFolder, ids);
        wiped->left.insert(wiped->left.begin(), left.begin(), left.end());
        return WriteOutcome {};
    };
    // Always on the write queue, never on this thread, however many workspaces there are.
    write(std::move(work), [this, wiped, done = std::move(done)](const WriteOutcome&) {
        m_state->listing.release();
        m_state->toast(LibraryWipe::toast(*wiped));
        if (done)
            done();
    });
}

// MARK: Whole records

std::optional<Workspace> WorkspaceLibrary::whole(const WorkspaceRef& workspace, const QString& action)
{
    if (!workspace.valid())
        return std::nullopt;
    if (!workspace.isListForm())
        return workspace.get();
    const Uuid id = workspace.get().id();
    if (m_state->lastSaved.valid() && m_state->lastSaved.get().id() == id && m_state->lastSavedIdentity) {
        const int row = m_state->list.rowOf(id);
        if (row >= 0 && m_state->list.at(row) == m_state->lastSavedListed) {
            std::optional<FileIdentity> now;
            try {
                now = m_state->store.fileSystem().identify(m_state->store.url(id));
            } catch (const std::exception&) {
            }
            if (now && *now == *m_state->lastSavedIdentity)
                return m_state->lastSaved.get();
        }
    }
    try {
        return m_state->store.loadListed(id, workspace.get().updatedAt);
    } catch (const std::exception& error) {
        const QString failed = QStringLiteral("Couldn't ") + action + QLatin1Char(' ') + text(workspace.get().name);
        if (isGone(error))
            answerGone(id, failed);
        else
            m_state->toast(failed + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

void WorkspaceLibrary::wholeAfterWrites(
    const WorkspaceRef& workspace, const QString& action, std::function<void(Workspace)> then)
{
    if (!workspace.valid())
        return;
    if (!workspace.isListForm() || !writing()) {
        if (auto read = whole(workspace, action))
            then(std::move(*read));
        return;
    }
    // The read as one more piece of the write queue, in order behind the writes asked for (a
    // rename, a clean-slate choice); it changes nothing.
    const Uuid id = workspace.get().id();
    const bool wasListed = m_state->list.rowOf(id) >= 0;
    auto work = [store = m_state->store, id, listedAt = workspace.get().updatedAt] {
        return attempt([&](WriteOutcome& outcome) { outcome.saved = store.loadListed(id, listedAt); });
    };
    auto apply = [this, id, wasListed, action, given = text(workspace.get().name), then = std::move(then)](
                     WriteOutcome outcome) {
        const int row = m_state->list.rowOf(id);
        // The person's deletion before it removed the row: its own outcome said what happened.
        // (A row that a scan dropped meanwhile is answered below, as any other.)
        if (wasListed && row < 0 && m_state->deleted.contains(id))
            return;
        if (outcome.saved) {
            then(std::move(*outcome.saved));
            return;
        }
        const QString failed = QStringLiteral("Couldn't ") + action + QLatin1Char(' ')
            + (row >= 0 ? text(m_state->list.at(row).get().name) : given);
        if (outcome.gone)
            answerGone(id, failed);
        else
            m_state->toast(failed + QStringLiteral(": ") + text(outcome.error.value_or(std::string())));
    };
    m_state->writes.push(std::move(work), std::move(apply), std::nullopt, false);
}

} // namespace kavelo::app

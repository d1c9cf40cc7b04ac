#include "engine/store/SessionHistory.h"

#include "base/Error.h"
#include "engine/model/WorkspaceCoding.h"
#include "engine/store/Store.h"
#include "engine/store/UnsupportedSchemaError.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>

namespace kavelo {

namespace {

constexpr Uuid::Bytes latestIDBytes { 0x03, 0xCC, 0x17, 0xF4, 0x4E, 0xAF, 0x47, 0xBB, 0x9F, 0x08, 0x13, 0xA4, 0x85,
    0x4D, 0x3F, 0x71 };

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text in its composed form (NFC) as UTF-8, whose byte order is the order of Unicode scalar
// values.
std::string composed(const std::string& text)
{
    if (isAscii(text))
        return text;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .normalized(QString::NormalizationForm_C)
        .toStdString();
}

// Byte strings compared as unsigned bytes, a proper prefix first.
bool bytesBefore(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

// Sorts `items` stably by a byte-string key of each (see bytesBefore).
template <class T, class Key> void sortByBytes(std::vector<T>& items, Key key)
{
    std::vector<std::pair<std::string, T>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items)
        keyed.emplace_back(key(item), std::move(item));
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return bytesBefore(a.first, b.first); });
    items.clear();
    for (auto& [bytes, item] : keyed)
        items.push_back(std::move(item));
}

std::string encodingOrEmpty(const WindowSnapshot& window)
{
    try {
        return WorkspaceCoding::encode(window);
    } catch (const Error&) {
        return {};
    }
}

} // namespace

const Uuid SessionHistory::latestID { latestIDBytes };

SessionHistory SessionHistory::live()
{
    return SessionHistory(Store::directory().parent_path() / "sessions");
}

SessionHistory::SessionHistory(Path directory, FileSystem& fileSystem)
    : m_store(std::move(directory), fileSystem)
{
}

std::vector<Workspace> SessionHistory::list() const
{
    std::vector<Workspace> workspaces = m_store.scan().workspaces;
    std::stable_partition(
        workspaces.begin(), workspaces.end(), [](const Workspace& workspace) { return workspace.id() == latestID; });
    return workspaces;
}

SessionHistory::Saved SessionHistory::save(const WorkspaceSnapshot& snapshot) const
{
    // What is read decides what is written (the archive, the prunes): no other write of this
    // process to the folder comes between.
    const auto writing = m_store.lockForWriting();
    refuseNewerLatestRecord();
    const std::vector<Workspace> before = m_store.scan().workspaces;
    const auto former = std::find_if(
        before.begin(), before.end(), [](const Workspace& workspace) { return workspace.id() == latestID; });

    Workspace latest(latestID, "Last session", "clock.arrow.circlepath", "sky", snapshot);
    latest.updatedAt = snapshot.capturedAt;
    // Encoding first: a snapshot that cannot be written fails before anything is written.
    const std::string latestBytes = Store::encode(latest);

    std::optional<Uuid> added; // the archive this save wrote
    if (former != before.end()) {
        // Compare like with like: the new snapshot in the form reading its file would give, as
        // the former one was read.
        const std::string formerSignature = signature(former->snapshot);
        if (formerSignature == signature(Store::decode(latestBytes).snapshot)) {
            // Nothing to write; archives beyond four that an earlier save left still go.
            return { false, pruneArchives(before, keptArchives, latest.updatedAt) };
        }

        // An archive of the former record may be there already, left by an attempt whose write of
        // the latest record failed: keep that one rather than adding another.
        const bool archived = std::any_of(before.begin(), before.end(), [&](const Workspace& workspace) {
            return workspace.id() != latestID && workspace.createdAt == former->createdAt
                && workspace.updatedAt == former->updatedAt && signature(workspace.snapshot) == formerSignature;
        });
        if (!archived) {
            // No archive goes before the new record is written: a save that fails loses none.
            Workspace archive(Uuid::random(), archiveName(former->snapshot.capturedAt), "square.stack.3d.up", "sky",
                former->snapshot);
            archive.createdAt = former->createdAt;
            archive.updatedAt = former->updatedAt;
            m_store.save(archive);
            added = archive.id();
        }
    }

    try {
        m_store.save(latest);
    } catch (const Error&) {
        // The archive just added goes again while the latest record still holds the same
        // session, so that the failed save changes nothing; otherwise it is all that keeps it.
        if (added) {
            try {
                const auto current = m_store.loadOwnFile(latestID);
                if (current && current->updatedAt == former->updatedAt
                    && signature(current->snapshot) == signature(former->snapshot))
                    m_store.deleteWorkspace(*added);
            } catch (const Error&) {
            }
        }
        throw;
    }

    // The oldest archives beyond four go once the new record is there (a save stopped before
    // this leaves a fifth, which the next one removes), and any more that an older build or a
    // copy made by hand left. One that cannot go yet is the next save's to remove: the session is
    // saved.
    Saved saved { true, pruneArchives(m_store.scan().workspaces, keptArchives, latest.updatedAt) };

    try {
        FileSystem& fileSystem = m_store.fileSystem();
        const Path backup = m_store.backupURL(latestID);
        if (fileSystem.exists(backup))
            fileSystem.remove(backup);
    } catch (const Error&) {
    }
    return saved;
}

std::optional<Error> SessionHistory::pruneArchives(
    const std::vector<Workspace>& newestFirst, std::size_t keep, Timestamp savedAt) const
{
    // The archives made since the clock was set back come first: their times are earlier than
    // those of the archives made before, which the clock dated ahead.
    std::vector<const Workspace*> ordered;
    ordered.reserve(newestFirst.size());
    for (const auto& workspace : newestFirst)
        ordered.push_back(&workspace);
    std::stable_partition(
        ordered.begin(), ordered.end(), [&](const Workspace* workspace) { return !(savedAt < workspace->updatedAt); });
    std::optional<Error> failure;
    std::size_t archives = 0;
    for (const Workspace* archive : ordered) {
        const Workspace& workspace = *archive;
        if (workspace.id() == latestID)
            continue;
        if (++archives <= keep)
            continue;
        try {
            m_store.deleteWorkspace(workspace.id());
        } catch (const Error& error) {
            // One gone meanwhile is gone as asked.
            if (!failure && !error.is(Error::Domain::File, Error::fileNoSuchFileCode))
                failure = error;
        }
    }
    return failure;
}

void SessionHistory::refuseNewerLatestRecord() const
{
    FileSystem& fileSystem = m_store.fileSystem();
    const Path file = m_store.url(latestID);
    if (!fileSystem.exists(file))
        return;
    std::string bytes;
    try {
        bytes = fileSystem.readAll(file);
    } catch (const Error&) {
        return; // the scan deals with a file it cannot read
    }
    try {
        (void)Store::decode(bytes);
    } catch (const UnsupportedSchemaError& error) {
        if (error.isNewer())
            throw;
    } catch (const Error&) {
    }
}

void SessionHistory::deleteAll() const
{
    const auto writing = m_store.lockForWriting();
    m_store.fileSystem().removeRecursively(m_store.directory());
}

std::string SessionHistory::signature(const WorkspaceSnapshot& snapshot)
{
    WorkspaceSnapshot copy = snapshot;
    copy.capturedAt = Timestamp::fromUnixSeconds(0);
    copy.notes = std::nullopt;
    sortByBytes(copy.applications, [](const ApplicationSnapshot& app) { return composed(app.bundleIdentifier); });
    for (auto& application : copy.applications) {
        for (auto& window : application.windows)
            window.index = 0;
        sortByBytes(application.windows, encodingOrEmpty);

        if (application.context) {
            for (auto& window : application.context->windows) {
                window.sourceWindowIndex = std::nullopt;
                window.sourceWindowID = std::nullopt;
            }
            sortByBytes(application.context->windows, [](const ContextWindow& window) {
                std::string joined;
                for (const auto& url : window.urls)
                    joined += url.text();
                return composed(joined);
            });
        }
    }
    return WorkspaceCoding::encode(copy);
}

std::string SessionHistory::archiveName(Timestamp capturedAt)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(capturedAt.timePoint()).time_since_epoch().count();
    const std::time_t time = static_cast<std::time_t>(seconds);
    ::tzset(); // the user may have changed the time zone since the last call
    std::tm local {};
    if (!::localtime_r(&time, &local))
        local = {};
    std::array<char, 16> text {};
    std::snprintf(text.data(), text.size(), "%02d:%02d", local.tm_hour, local.tm_min);
    return "Last session (" + std::string(text.data()) + ")";
}

} // namespace kavelo

#include "app/library/LibraryWrites.h"

#include "app/library/FailureReason.h"
#include "app/library/LibraryListing.h"

#include <exception>
#include <memory>
#include <unordered_set>

namespace kavelo::app {

LibraryWrites::LibraryWrites(async::Executor& executor, LibraryListing& listing, std::function<void()> changed)
    : m_listing(listing)
    , m_changed(std::move(changed))
    , m_queue(executor)
{
}

LibraryWrites::~LibraryWrites()
{
    close();
}

void LibraryWrites::push(std::function<WriteOutcome()> work, std::function<void(WriteOutcome)> apply,
    std::optional<std::pair<Uuid, std::string>> naming, bool changesList)
{
    // A scan begun before the write is out of date once it is asked for, and so is one begun
    // while it runs once it has ended.
    if (changesList)
        m_listing.listChanged();
    std::optional<Uuid> named;
    if (naming) {
        auto& entry = m_names[naming->first];
        entry.name = std::move(naming->second);
        ++entry.writes;
        named = naming->first;
    }
    // The outcome is applied only while the queue lives, and the queue is this object's.
    m_queue.push([this, work = std::move(work), apply = std::move(apply), named,
                     changesList]() mutable -> std::function<void()> {
        // `work` says how it failed in its outcome; anything it throws all the same is that
        // outcome's error, so that its `apply` always comes.
        auto outcome = std::make_shared<WriteOutcome>();
        try {
            *outcome = work();
        } catch (...) {
            outcome->error = reasonOf(std::current_exception());
        }
        return [this, outcome, apply = std::move(apply), named, changesList] {
            if (changesList)
                m_listing.listChanged();
            if (named) {
                const auto entry = m_names.find(*named);
                if (entry != m_names.end() && --entry->second.writes == 0)
                    m_names.erase(entry);
            }
            apply(std::move(*outcome));
            if (m_changed)
                m_changed();
        };
    });
    if (m_changed)
        m_changed();
}

bool LibraryWrites::busy() const
{
    return m_queue.busy();
}

void LibraryWrites::waitUntilEnded()
{
    m_queue.waitUntilEnded();
}

void LibraryWrites::finish()
{
    m_queue.finish();
}

void LibraryWrites::close()
{
    m_queue.close();
}

std::optional<std::string> LibraryWrites::nameOf(const Uuid& id) const
{
    const auto found = m_names.find(id);
    if (found == m_names.end())
        return std::nullopt;
    return found->second.name;
}

std::vector<Uuid> LibraryWrites::named() const
{
    std::vector<Uuid> ids;
    ids.reserve(m_names.size());
    for (const auto& [id, writing] : m_names)
        ids.push_back(id);
    return ids;
}

std::vector<std::string> LibraryWrites::namesExcept(
    const std::vector<WorkspaceRef>& rows, const std::optional<Uuid>& id) const
{
    std::vector<std::string> names;
    names.reserve(rows.size() + m_names.size());
    forEachNameExcept(rows, id, [&](std::string_view name) { names.emplace_back(name); });
    return names;
}

void LibraryWrites::forEachNameExcept(const std::vector<WorkspaceRef>& rows, const std::optional<Uuid>& id,
    const std::function<void(std::string_view)>& name) const
{
    std::unordered_set<Uuid> listedInWriting;
    bool skipped = !id; // (one row lists it)
    for (const auto& workspace : rows) {
        const Uuid& listedID = workspace.get().id();
        if (!skipped && listedID == *id) {
            skipped = true;
            continue;
        }
        if (m_names.empty()) {
            name(workspace.get().name);
            continue;
        }
        const auto writing = m_names.find(listedID);
        if (writing == m_names.end()) {
            name(workspace.get().name);
        } else {
            name(writing->second.name);
            listedInWriting.insert(listedID);
        }
    }
    // The workspaces being written that are not listed yet (a duplicate, an import).
    for (const auto& [writtenID, writing] : m_names) {
        if ((!id || writtenID != *id) && !listedInWriting.contains(writtenID))
            name(writing.name);
    }
}

bool LibraryWrites::anyNameExcept(const WorkspaceListModel& list, std::string_view like, const std::optional<Uuid>& id,
    const std::function<bool(std::string_view)>& taken) const
{
    // The names being written, listed or not; a listed row being written goes by that name.
    for (const auto& [writtenID, writing] : m_names) {
        if ((!id || writtenID != *id) && taken(writing.name))
            return true;
    }
    return list.anyPossiblyNamed(like, [&](const WorkspaceRef& row) {
        const Workspace& workspace = row.get();
        if ((id && workspace.id() == *id) || m_names.contains(workspace.id()))
            return false;
        return taken(workspace.name);
    });
}

} // namespace kavelo::app

// The library's pure parts: a scan's rows compared with the rows listed, and finding a row.
#include "app/library/LibraryRows.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace kavelo;
using namespace kavelo::app;

namespace {

Workspace made(const std::string& name, int hour)
{
    Workspace workspace(Uuid::random(), name, "star", "teal", {});
    workspace.updatedAt = *Timestamp::parseIso8601(
        "2025-03-04T" + std::string(hour < 10 ? "0" : "") + std::to_string(hour) + ":00:00Z");
    return workspace;
}

std::vector<WorkspaceRef> listOf(int count)
{
    std::vector<WorkspaceRef> items;
    for (int i = 0; i < count; ++i)
        items.push_back(WorkspaceRef::listForm(made("W" + std::to_string(i), 20 - i % 20)));
    return items;
}

std::vector<std::string> namesOf(const std::vector<WorkspaceRef>& refs)
{
    std::vector<std::string> names;
    for (const auto& ref : refs)
        names.push_back(ref.get().name);
    return names;
}

} // namespace

TEST(LibraryRowsTest, AScanIsComparedWithTheRowsListed)
{
    struct Case {
        const char* what;
        int listed;
        // Makes the scan's rows from the listed ones.
        std::function<std::vector<WorkspaceRef>(const std::vector<WorkspaceRef>&)> scan;
        std::vector<std::string> changed;
        std::size_t removed;
        bool reset;
        bool same;
    };
    const auto rename = [](const WorkspaceRef& ref, const std::string& name) {
        Workspace copy = ref.get();
        copy.name = name;
        return WorkspaceRef::listForm(copy);
    };
    const std::vector<Case> cases {
        { "the first scan", 0, [](const auto&) { return listOf(3); }, { "W0", "W1", "W2" }, 0, true, false },
        { "nothing read anew", 3, [](const auto& items) { return items; }, {}, 0, false, true },
        { "read again unchanged", 3,
            [](const auto& items) {
                std::vector<WorkspaceRef> out;
                for (const auto& item : items)
                    out.push_back(WorkspaceRef::listForm(item.get())); // same fields, another record
                return out;
            },
            {}, 0, false, true },
        { "one changed", 3,
            [&](const auto& items) {
                return std::vector { items[0], rename(items[1], "Edited"), items[2] };
            },
            { "Edited" }, 0, false, false },
        { "one came", 3,
            [](const auto& items) {
                return std::vector { items[0], WorkspaceRef::listForm(made("New", 5)), items[1], items[2] };
            },
            { "New" }, 0, false, false },
        { "one went", 3,
            [](const auto& items) {
                return std::vector { items[0], items[2] };
            },
            {}, 1, false, false },
        { "the list emptied", 3, [](const auto&) { return std::vector<WorkspaceRef> {}; }, {}, 3, false, false },
        { "most of a large list changed", 1000,
            [&](const auto& items) {
                std::vector<WorkspaceRef> out;
                for (std::size_t i = 0; i < items.size(); ++i)
                    out.push_back(i < 300 ? rename(items[i], "X" + std::to_string(i)) : items[i]);
                return out;
            },
            {}, 0, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto items = listOf(c.listed);
        ListedScan scan;
        scan.workspaces = c.scan(items);
        const auto expectedRefs = namesOf(scan.workspaces);
        const RowChanges rows = compareRows(items, scan);
        EXPECT_EQ(rows.reset, c.reset);
        EXPECT_EQ(rows.same, c.same);
        EXPECT_EQ(rows.removed.size(), c.removed);
        if (!c.reset) {
            EXPECT_EQ(namesOf(rows.changed), c.changed);
        }
        EXPECT_EQ(namesOf(rows.refs), expectedRefs);
        // A record read back unchanged keeps the row's reference (its card stays as it is).
        for (const auto& ref : rows.refs) {
            for (const auto& item : items) {
                if (item.get().id() == ref.get().id() && sameListForm(item, ref)) {
                    EXPECT_EQ(ref.shared(), item.shared()) << ref.get().name;
                }
            }
        }
    }
}

// A record read back unchanged: the scan's readings are pointed at the listed record, so that
// the two copies do not both stay.
TEST(LibraryRowsTest, TheReadingsKeepTheListedRecordOfAFileReadBackUnchanged)
{
    const auto items = listOf(2);
    ListedScan scan;
    const auto again = WorkspaceRef::listForm(items[1].get());
    scan.workspaces = { items[0], again };
    scan.files = std::make_shared<WorkspaceScanFiles>();
    scan.files->files[items[1].get().id().toLowerString() + ".json"].workspace = again.shared();
    const auto rows = compareRows(items, scan);
    EXPECT_TRUE(rows.same);
    EXPECT_EQ(scan.files->files.begin()->second.workspace, items[1].shared());
}

// A record read anew with the same list form keeps its row only from the bytes the row stands for:
// its file's identity as the last readings noted it, or, for a row the program put, as its write
// left it. Another identity may hold another title or tab address, which the list form leaves out.
TEST(LibraryRowsTest, ARecordReadAgainKeepsItsRowOnlyFromTheSameBytes)
{
    const auto identity = [](std::int64_t modifiedNs) {
        FileIdentity file;
        file.device = 1;
        file.inode = 2;
        file.size = 300;
        file.modifiedNs = modifiedNs;
        file.changedNs = modifiedNs;
        return file;
    };
    struct Case {
        const char* what;
        std::optional<FileIdentity> before; // as the last readings noted the file
        std::optional<FileIdentity> written; // as the program's own write left it (the row put)
        FileIdentity now;
        bool kept;
    };
    const std::vector<Case> cases {
        { "read again under the same identity", identity(10), std::nullopt, identity(10), true },
        { "written anew behind the program's back", identity(10), std::nullopt, identity(20), false },
        { "the program's own write read back", identity(10), identity(20), identity(20), true },
        { "written behind its back after its own write", identity(10), identity(20), identity(30), false },
        { "nothing tells of the file", std::nullopt, std::nullopt, identity(10), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto items = listOf(2);
        const std::string name = items[1].get().id().toLowerString() + ".json";
        WorkspaceScanFiles before;
        if (c.before)
            before.files[name].file = c.before;
        WrittenRows written;
        if (c.written)
            written[items[1].get().id()] = WrittenRow { items[1], *c.written };
        ListedScan scan;
        const auto again = WorkspaceRef::listForm(items[1].get());
        scan.workspaces = { items[0], again };
        scan.files = std::make_shared<WorkspaceScanFiles>();
        scan.files->files[name].workspace = again.shared();
        scan.files->files[name].file = c.now;
        const auto rows = compareRows(items, scan, c.before ? &before : nullptr, &written);
        EXPECT_EQ(rows.same, c.kept);
        EXPECT_EQ(rows.refs[1].shared() == items[1].shared(), c.kept);
        EXPECT_EQ(namesOf(rows.changed), c.kept ? std::vector<std::string> {} : std::vector<std::string> { "W1" });
    }
}

// The finder follows the list's order, and finds a row that moved all the same.
TEST(LibraryRowsTest, TheFinderFindsRowsInOrderAndOutOfOrder)
{
    const auto items = listOf(5);
    RowFinder finder(items);
    for (const int row : { 0, 1, 4, 2, 3, 0 }) {
        const auto* found = finder.find(items[static_cast<std::size_t>(row)].get().id());
        ASSERT_NE(found, nullptr) << row;
        EXPECT_EQ(found->shared(), items[static_cast<std::size_t>(row)].shared()) << row;
    }
    EXPECT_EQ(finder.find(Uuid::random()), nullptr);
}

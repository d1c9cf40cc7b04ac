// The list of workspaces the views read: where a workspace put into it goes, and its look-up of a
// name among its rows.
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceNames.h"
#include "engine/model/Workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace kavelo;
using namespace kavelo::app;

namespace {

WorkspaceRef row(const std::string& name, std::int64_t saved, std::optional<Uuid> id = std::nullopt)
{
    Workspace workspace(id.value_or(Uuid::random()), name, "folder", "teal", {});
    workspace.updatedAt = Timestamp::fromUnixSeconds(1'800'000'000 + saved);
    return WorkspaceRef::of(std::move(workspace));
}

} // namespace

// The list's look-up of a name among its rows finds a row by that name, without regard to case,
// exactly when one is listed, as the rows come, are renamed, move, go, or the list is replaced: a
// name it skips rows for never misses one (a plain ASCII name beside others of any characters).
TEST(WorkspaceListModelTest, FindsANameExactlyWhenARowBearsIt)
{
    WorkspaceListModel list;
    const std::vector<std::string> looked { "work", "WORK 2", "play", "kelvin", "\u212Aelvin", "ärger", "Ärger",
        "stra\u00DFe", "Nothing" };
    const auto check = [&](const char* step) {
        for (const auto& name : looked) {
            const auto bears
                = [&](const WorkspaceRef& w) { return WorkspaceNames::sameIgnoringCase(w.get().name, name); };
            EXPECT_EQ(list.anyPossiblyNamed(name, bears), std::any_of(list.items().begin(), list.items().end(), bears))
                << step << ": " << name;
        }
    };
    check("empty");
    list.reset({ row("Work", 3), row("Work 2", 2), row("Play", 1) });
    check("reset, plain ASCII");
    const Uuid play = list.at(2).get().id();
    list.put(row("Kelvin", 1, play)); // renamed where it is
    check("renamed in place");
    list.put(row("Nothing", 9, play)); // renamed and moved to the top
    check("renamed and moved");
    list.put(row("\u212Aelvin", 0)); // a name of other characters comes
    check("any characters");
    list.remove(list.at(list.count() - 1).get().id());
    check("removed");
    list.put(row("ärger", 5));
    list.remove(list.at(0).get().id());
    check("the other way");
    list.reset({ row("STRASSE", 1) });
    check("reset again");
    list.reset({});
    check("emptied");
}

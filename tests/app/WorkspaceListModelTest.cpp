// The list of workspaces the views read: where a workspace put into it goes, and its look-up of a
// name among its rows.
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceNames.h"
#include "engine/model/Workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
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

// A workspace put into the list (new, saved again, restored with an older time) goes after every
// other workspace saved at the same time or later, the others keeping their order, in a list in
// the order of their saves (as a scan makes it) and in one in any order (as a reset may give it),
// through saves, new workspaces and removals, with many ties.
TEST(WorkspaceListModelTest, PutsAWorkspaceAfterEveryOtherSavedAtTheSameTimeOrLater)
{
    std::mt19937 random(20261216);
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const auto ids = [](const std::vector<WorkspaceRef>& rows) {
        std::vector<std::string> out;
        for (const auto& w : rows)
            out.push_back(w.id().toStdString());
        return out;
    };
    for (const bool inOrder : { true, false }) {
        SCOPED_TRACE(inOrder ? "in the order of the saves" : "in any order");
        std::vector<WorkspaceRef> expected;
        for (int i = 0; i < 40; ++i)
            expected.push_back(row("w", pick(6)));
        if (inOrder) {
            std::stable_sort(expected.begin(), expected.end(),
                [](const WorkspaceRef& a, const WorkspaceRef& b) { return b.get().updatedAt < a.get().updatedAt; });
        }
        WorkspaceListModel list;
        list.reset(expected);
        for (int step = 0; step < 400; ++step) {
            const int kind = pick(3);
            if (kind == 2 && !expected.empty()) {
                const auto gone = expected.begin() + pick(int(expected.size()));
                list.remove(gone->get().id());
                expected.erase(gone);
            } else {
                const std::optional<Uuid> id = kind == 1 && !expected.empty()
                    ? std::optional(expected[std::size_t(pick(int(expected.size())))].get().id())
                    : std::nullopt;
                const WorkspaceRef put = row("w", pick(6), id);
                list.put(put);
                // By the rule itself: out of the list, then after the last one saved at its time or later.
                std::erase_if(expected, [&](const WorkspaceRef& w) { return w.get().id() == put.get().id(); });
                std::size_t at = 0;
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    if (!(expected[i].get().updatedAt < put.get().updatedAt))
                        at = i + 1;
                }
                expected.insert(expected.begin() + std::ptrdiff_t(at), put);
            }
            ASSERT_EQ(ids(list.items()), ids(expected)) << "step " << step;
        }
    }
}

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
